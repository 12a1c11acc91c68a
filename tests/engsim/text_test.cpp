// Project text (dump and load), the demo and generated projects, and the engsim tool.
#include <stdio.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "engsim/tool/generate.h"
#include "engsim/tool/project_text.h"
#include "tests/engsim/support.h"

namespace engsim_test {
namespace {

// In the form a dump writes, so that it comes back byte for byte.
const char kCanonicalText[] = R"(project "P.mcp"

picture "A.PDL"
  object "Pump1"
    property "Speed" type 1 cycle 2 tag "Boiler/Speed"
    property "Color" type 3 cycle 5 tag ""
    property "Text" value "Hello \"world\" \\"
    property "Odd" type -1 cycle 2147483647 tag "\x01\x7F" value "\xFF"
  object "Ventil_\xE4"
  object "Pumpe_\xC3\x9C"
    property "Visible"

folder "Archive"

picture "Archive/Old.PDL"

file "Broken.PDL" "not\x00a\x0Apicture"

folder "Old.PDL"

file "notes.txt" "notes"
)";

// The output holds standard output and standard error together. An exit code of -1 means that no
// pipe could be opened or, outside Windows, that the command did not end by a normal exit.
struct Result {
    int exitCode;
    std::string output;
};

// Runs the tool through the shell and waits for its end. The arguments are passed on unquoted, so
// a path with a space in it would be split in two.
Result RunToolOnce(const std::string& arguments)
{
    std::string command = NativePath(kBinDir + "/engsim") + " " + arguments + " 2>&1";
#ifdef _WIN32
    // Binary mode keeps the C runtime from changing line ends, since a dump is compared byte for
    // byte.
    FILE* pipe = _popen(command.c_str(), "rb");
#else
    FILE* pipe = popen(command.c_str(), "r");
#endif
    Result result{-1, ""};
    if (!pipe) return result;
    // The pipe is read to its end before it is closed, so the tool can finish writing however long
    // its output is.
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
#ifdef _WIN32
    result.exitCode = _pclose(pipe);
#else
    // pclose returns a wait status, not the exit code. On Linux an exit with 2 arrives as 512,
    // from which WEXITSTATUS takes the 2.
    int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return result;
}

Result RunTool(const std::string& arguments)
{
    Result result = RunToolOnce(arguments);
#ifdef _WIN32
    // Wine's cmd reports a program it found but failed to start as an unknown
    // command, exit code 9009, and under a loaded Wine server a start fails
    // now and then. The tool is there, so such a start is tried again.
    constexpr int kNotStarted = 9009;
    // At most three starts in all. Any other exit code, such as the 1 and 2 that the tests expect,
    // is returned at once and not tried again.
    for (int retry = 0; retry < 2 && result.exitCode == kNotStarted; ++retry) result = RunToolOnce(arguments);
#endif
    return result;
}

TEST_F(EngsimTest, LoadThenDumpGivesTheTextBack)
{
    std::string error;
    ASSERT_TRUE(engsim::LoadProjectText(kCanonicalText, folder + "/p", &error)) << error;
    EXPECT_EQ(engsim::DumpProject(folder + "/p/P.mcp"), kCanonicalText);
    // With a picture named, the dump holds only the project line and that picture. Even the line
    // of the folder Archive around it is left out.
    EXPECT_EQ(engsim::DumpProject(folder + "/p/P.mcp", "Archive/Old.PDL"),
              "project \"P.mcp\"\n\npicture \"Archive/Old.PDL\"\n");
    // A second load into the same folder must fail instead of replacing or mixing projects.
    EXPECT_FALSE(engsim::LoadProjectText(kCanonicalText, folder + "/p", &error));
    EXPECT_NE(error.find("exists already"), std::string::npos) << error;
    // An empty string is how DumpProject reports failure. The reason is in error.
    EXPECT_EQ(engsim::DumpProject(folder + "/missing/P.mcp", "", &error), "");
    EXPECT_NE(error.find("no such project file"), std::string::npos) << error;

    // The tool does the same.
    WriteText(folder + "/text", kCanonicalText);
    // Loads into a new folder q, as p already holds a project and would be refused.
    EXPECT_EQ(RunTool("load " + folder + "/text " + folder + "/q").exitCode, 0);
    Result dumped = RunTool("dump " + folder + "/q/P.mcp");
    EXPECT_EQ(dumped.exitCode, 0);
    // The output includes standard error, so this also shows that the tool printed nothing besides
    // the dump.
    EXPECT_EQ(dumped.output, kCanonicalText);
}

TEST_F(EngsimTest, LoadRefusesBadText)
{
    // Each text has one mistake, and error is the part of the message that must appear. Lines
    // count from 1. Two cases lie just past a limit: type 2147483648 is one more than 32 bits with
    // a sign can hold, and a tag of 256 bytes is one more than the 255 allowed.
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"no project line", "picture \"A.PDL\"\n", "line 1: the text must begin with: project"},
        {"second project", "project \"P.mcp\"\nproject \"Q.mcp\"\n", "line 2: a second project line"},
        {"project in a folder", "project \"a/P.mcp\"\n", "line 1: the project file name must be a plain file name"},
        {"unknown line", "project \"P.mcp\"\npictures \"A.PDL\"\n", "line 2: unknown line \"pictures\""},
        {"no keyword", "project \"P.mcp\"\n\"A.PDL\"\n", "line 2: expected a keyword"},
        {"object first", "project \"P.mcp\"\nobject \"O\"\n", "line 2: an object must follow a picture line"},
        {"property first", "project \"P.mcp\"\npicture \"A.PDL\"\nproperty \"P\"\n",
         "line 3: a property must follow an object line"},
        {"bad escape", "project \"P.mcp\"\npicture \"A\\q.PDL\"\n", "line 2: a path below GraCS: bad escape"},
        {"open quote", "project \"P.mcp\"\npicture \"A.PDL\n", "missing closing quote"},
        {"NUL in a name", "project \"P.mcp\"\npicture \"A\\x00.PDL\"\n", "may not contain \\x00"},
        {"path leaving GraCS", "project \"P.mcp\"\npicture \"../A.PDL\"\n", "bad path"},
        {"number too large", "project \"P.mcp\"\npicture \"A.PDL\"\nobject \"O\"\nproperty \"P\" type 2147483648\n",
         "line 4: expected a whole number (32 bits) for type"},
        {"unknown field", "project \"P.mcp\"\npicture \"A.PDL\"\nobject \"O\"\nproperty \"P\" kind 1\n",
         "unknown property field \"kind\""},
        {"text behind", "project \"P.mcp\"\npicture \"A.PDL\"\nobject \"O\" \"X\"\n", "line 3: unexpected text"},
        {"tag of 256 bytes",
         "project \"P.mcp\"\npicture \"A.PDL\"\nobject \"O\"\nproperty \"P\" type 1 cycle 2 tag \"" +
             std::string(256, 'T') + "\"\n",
         "line 4: the tag name has 256 bytes, a link record holds 255 at most"},
        {"two objects", "project \"P.mcp\"\npicture \"A.PDL\"\nobject \"O\"\nobject \"O\"\n",
         "two objects named \"O\""},
        {"two properties", "project \"P.mcp\"\npicture \"A.PDL\"\nobject \"O\"\nproperty \"P\"\nproperty \"P\"\n",
         "two properties named \"P\""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // Each case gets a folder of its own (0, 1, 2 and so on), so that no case can fail merely
        // because a project exists already.
        std::string target = folder + "/" + std::to_string(n++);
        EXPECT_FALSE(engsim::LoadProjectText(c.text, target, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(target + "/P.mcp"));
    }
}

// What a picture list and an engineer would see in the demo project.
TEST_F(EngsimTest, DemoProjectShowsAPlantWithEveryKindOfLink)
{
    std::string error;
    ASSERT_TRUE(engsim::WriteDemoProject(folder + "/demo", &error)) << error;
    std::string text = engsim::DumpProject(folder + "/demo/Demo.mcp");
    EXPECT_EQ(text, engsim::DumpProject(kBinDir + "/demo/Demo.mcp"));  // the one the build made

    std::map<std::string, int> objects;     // per picture
    std::map<std::string, int> properties;  // per picture/object
    // Sets, as the test asks which types and cycles occur at all, not how often.
    std::set<int> types, cycles;
    int halfSecondTagLinks = 0;
    size_t longestTag = 0;
    std::string picture, object;
    // Takes a dump line apart: 2 is the keyword, 3 the name, and 4 to 6 are type, cycle and tag,
    // present only where a property has a link. The end of the pattern accepts whatever follows,
    // such as a value. Names are kept as dumped, with their escapes.
    std::regex line(R"re(^(\s*)(\w+) "([^"]*)"(?: type (-?\d+) cycle (-?\d+) tag "([^"]*)")?.*$)re");
    std::istringstream in(text);
    for (std::string row; std::getline(in, row);) {
        std::smatch m;
        // Skips the empty lines. Folder and file lines do match but fit none of the branches
        // below.
        if (!std::regex_match(row, m, line)) continue;
        if (m[2] == "picture") {
            picture = m[3];
            // Enters the picture before its first object is seen, so that one without objects is
            // counted too.
            objects[picture] = 0;
        } else if (m[2] == "object") {
            // Object names need only be unique within a picture, so the key includes the picture.
            object = picture + "/" + m[3].str();
            ++objects[picture];
            properties[object] = 0;
        } else if (m[2] == "property") {
            ++properties[object];
            // A property without a link counts as type 0. The test of matched is needed because
            // std::stoi throws on an empty string.
            int type = m[4].matched ? std::stoi(m[4]) : 0, cycle = m[5].matched ? std::stoi(m[5]) : 0;
            types.insert(type);
            // Cycles are collected for types 1 and 2 only. The 0 that stands in for a missing link
            // thus stays out, and the 0 expected below must come from a real link.
            if (type == 1 || type == 2) cycles.insert(cycle);
            if (type == 1 && cycle == 2) ++halfSecondTagLinks;
            // Measures the tag as dumped, where an escaped byte takes four characters.
            longestTag = std::max(longestTag, m[6].str().size());
        }
    }
    int topLevel = 0;
    for (const auto& [name, count] : objects) {
        // A slash in the key marks a picture in a subfolder, which does not count towards the top
        // level.
        if (name.find('/') != std::string::npos) continue;
        ++topLevel;
        if (name != "Template.PDL") {
            EXPECT_TRUE(count >= 10 && count <= 60) << name << ": " << count;
        }
    }
    EXPECT_TRUE(topLevel >= 6 && topLevel <= 10) << topLevel;
    EXPECT_EQ(objects["Template.PDL"], 0);
    EXPECT_TRUE(objects.count("Trends.pdl"));
    EXPECT_TRUE(objects.count("Archive/Boiler_2019.PDL"));
    // A folder whose name ends like that of a picture. The dump must show it as a folder.
    EXPECT_NE(text.find("\nfolder \"Old.PDL\"\n"), std::string::npos);
    // The doubled backslash makes this the escaped text of the dump, not the byte 0xE4.
    EXPECT_TRUE(properties.count("Boiler.PDL/Ventil_\\xE4"));
    EXPECT_EQ(properties["Overview.PDL/Spacer"], 0);
    for (const auto& [name, count] : properties) {
        if (name != "Overview.PDL/Spacer") {
            EXPECT_TRUE(count >= 10 && count <= 40) << name << ": " << count;
        }
    }
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(cycles, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 235, 255}));
    EXPECT_GT(halfSecondTagLinks, 500);
    EXPECT_EQ(longestTag, 255u);
}

TEST_F(EngsimTest, GeneratedProjectFollowsItsOptions)
{
    ASSERT_EQ(RunTool("generate " + folder + "/g --pictures 2 --objects 10 --properties 50 --seed 3").exitCode, 0);
    std::string text = engsim::DumpProject(folder + "/g/Generated.mcp");
    Result again = RunTool("generate " + folder + "/h --pictures 2 --objects 10 --properties 50 --seed 3");
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(engsim::DumpProject(folder + "/h/Generated.mcp"), text);  // the seed decides everything

    // The newline and the exact indent in a pattern tie it to the start of a line, so words inside
    // quoted text do not count. The lambda refers to text, so after text is replaced below it
    // counts in the new dump.
    auto count = [&](const std::string& pattern) {
        std::regex expression(pattern);
        return std::distance(std::sregex_iterator(text.begin(), text.end(), expression), std::sregex_iterator());
    };
    EXPECT_EQ(count("\npicture "), 2);
    // 2 pictures x 10 objects x 50 properties = 1000.
    EXPECT_EQ(count("\n    property "), 1000);
    const auto halfSecondTagLinks = count(" type [12] cycle 2 ");
    // No fraction is given here, so the default applies. About a fifth of the 1000 properties
    // should match, and the range leaves room for the random choice.
    EXPECT_TRUE(halfSecondTagLinks > 150 && halfSecondTagLinks < 250) << halfSecondTagLinks;

    engsim::GenerateOptions options;
    options.pictures = 1;
    options.objects = 3;
    options.properties = 4;
    // With a fraction of 1 every property gets a tag link, so all 1 x 3 x 4 = 12 must show type 1
    // or 2 and the cycle set in fromCycle.
    options.tagFraction = 1;
    options.fromCycle = 7;
    std::string error;
    ASSERT_TRUE(engsim::GenerateProject(folder + "/all", options, &error)) << error;
    text = engsim::DumpProject(folder + "/all/Generated.mcp");
    EXPECT_EQ(count(" type [12] cycle 7 "), 12);
}

// Exit code 2 stands for a wrong command line, 1 for a correct one whose work failed, such as a
// file that cannot be read, and 0 for help that was asked for.
TEST_F(EngsimTest, ToolRefusesBadArguments)
{
    struct Case {
        std::string arguments;
        int exitCode;
        const char* output;
    } cases[] = {
        {"--help", 0, "usage:"},
        {"", 2, "no command given"},
        {"frobnicate", 2, "unknown command frobnicate"},
        {"demo", 2, "demo needs exactly one folder"},
        {"dump", 2, "dump needs a project file"},
        {"dump " + folder + "/none.mcp", 1, "no such project file"},
        {"load " + folder + "/none.txt " + folder + "/x", 1, "cannot read"},
        {"generate " + folder + "/x --pictures 1 --objects 1", 2, "needs --pictures, --objects and --properties"},
        {"generate " + folder + "/x --pictures one --objects 1 --properties 1", 2, "bad value for --pictures: one"},
        {"generate " + folder + "/x --pictures 1 --objects 1 --properties 1 --tag-fraction 2", 2,
         "bad value for --tag-fraction"},
        {"generate " + folder + "/x --pictures 1 --objects 1 --properties 1 --colour red", 2,
         "unknown option --colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Result result = RunTool(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE(result.output.find(c.output), std::string::npos) << result.output;
    }
    // The bad generate and load commands all name this folder. It must not exist, so arguments and
    // input are checked before anything is created.
    EXPECT_FALSE(std::filesystem::exists(folder + "/x"));
}

// Help goes before the check of the arguments: "generate" with only --pictures and -h lacks two
// required options, yet exits with 0 and prints its usage.
TEST_F(EngsimTest, EachCommandShowsItsUsage)
{
    struct Case {
        std::string arguments;
        const char* usage;
    } cases[] = {
        {"demo --help", "  engsim demo <folder>\n"},
        {"generate --help", "  engsim generate <folder> --pictures N"},
        {"generate " + folder + "/x --pictures 1 -h", "  engsim generate <folder> --pictures N"},
        {"dump --help", "  engsim dump <project file> [<picture>]\n"},
        {"load -h", "  engsim load <text file> <folder>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Result result = RunTool(c.arguments);
        EXPECT_EQ(result.exitCode, 0);
        // rfind with position 0 can match only at the very start, so the usage must be the first
        // thing printed.
        EXPECT_EQ(result.output.rfind(std::string("usage:\n") + c.usage, 0), 0u) << result.output;
        EXPECT_EQ(result.output.find("engsim --help"), std::string::npos) << result.output;  // that command's alone
    }
    // The generate case names a folder, but a request for help must not create it.
    EXPECT_FALSE(std::filesystem::exists(folder + "/x"));
}

}  // namespace
}  // namespace engsim_test

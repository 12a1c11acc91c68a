// engsim: makes, shows and loads projects of the stand-in engineering system.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engsim/src/platform.h"
#include "engsim/tool/files.h"
#include "engsim/tool/generate.h"
#include "engsim/tool/project_text.h"

namespace {

struct Command {
    const char* name;
    const char* usage;
};

// Only Find and PrintUsage read this table. Run picks the action by its own comparisons, so a new
// command needs a row here and a branch there; with the row alone it would show up in the help and
// still end as an unknown command.
const Command kCommands[] = {
    {"demo", "  engsim demo <folder>\n"
             "      create the demo project <folder>/Demo.mcp\n"},
    {"generate", "  engsim generate <folder> --pictures N --objects M --properties K\n"
                 "                  [--seed S] [--tag-fraction F] [--from-cycle C]\n"
                 "      create <folder>/Generated.mcp with N pictures of M objects of K properties;\n"
                 "      a share F (default 0.2) of the links are tag links at cycle C (default 2, \"500 ms\")\n"},
    {"dump", "  engsim dump <project file> [<picture>]\n"
             "      write the project, or one picture of it, as project text to standard output\n"},
    {"load", "  engsim load <text file> <folder>\n"
             "      create the project that a project text describes in <folder>\n"},
};

const char kHelp[] = "  engsim --help\n";
// The README travels beside the tool in the stand-in's package.
const char kMore[] = "The project text is described in README.md, which comes with engsim.\n";

bool IsHelp(const std::string& argument)
{
    return argument == "--help" || argument == "-h";
}

const Command* Find(const std::string& name)
{
    for (const Command& command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

// The usage of one command, or of all.
int PrintUsage(const Command* command)
{
    std::string text = "usage:\n";
    if (command) {
        text += command->usage;
    } else {
        for (const Command& known : kCommands) text += known.usage;
        text += kHelp;
    }
    text += kMore;
    std::fputs(text.c_str(), stdout);
    return 0;
}

// Wrong command lines end with exit code 2, work that failed with 1 (see Failed), so a script can
// tell them apart. Both write to stderr, which keeps messages out of a redirected dump.
int Usage(const std::string& problem)
{
    std::fprintf(stderr, "engsim: %s (see engsim --help)\n", problem.c_str());
    return 2;
}

int Failed(const std::string& problem)
{
    std::fprintf(stderr, "engsim: %s\n", problem.c_str());
    return 1;
}

// Takes the text only as a whole: strtoll stops at the first character it cannot use, so "12x"
// leaves end on the x and is refused. An overflow is clamped to the largest long long, which would
// pass the range check when high is INT64_MAX; only errno, cleared beforehand, gives it away.
bool ParseInteger(const std::string& text, long long low, long long high, long long* value)
{
    char* end = nullptr;
    errno = 0;
    *value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && !*end && errno == 0 && *value >= low && *value <= high;
}

// strtod also reads words such as "nan"; a NaN fails the range comparisons and is refused like
// 1.5, while 0 and 1 themselves pass.
bool ParseFraction(const std::string& text, double* value)
{
    char* end = nullptr;
    errno = 0;
    *value = std::strtod(text.c_str(), &end);
    return !text.empty() && !*end && errno == 0 && *value >= 0 && *value <= 1;
}

int Generate(const std::vector<std::string>& args)
{
    // A first argument starting with -- is taken for an option, so "generate --seed 5" reports the
    // missing folder instead of creating one named "--seed".
    if (args.empty() || args[0].rfind("--", 0) == 0) return Usage("generate needs a folder");
    engsim::GenerateOptions options;
    int counts = 0;
    // Options come in pairs after the folder: with {dir, --seed, 7}, i is 1 and the value is at 2,
    // then i becomes 3 and the loop ends.
    for (size_t i = 1; i < args.size(); i += 2) {
        const std::string& option = args[i];
        if (i + 1 >= args.size()) return Usage(option + " needs a value");
        const std::string& text = args[i + 1];
        long long number = 0;
        bool ok = true;
        if (option == "--pictures" || option == "--objects" || option == "--properties") {
            ok = ParseInteger(text, 0, 1000000, &number);
            (option == "--pictures"  ? options.pictures
             : option == "--objects" ? options.objects
                                     : options.properties) = static_cast<int>(number);
            ++counts;
        } else if (option == "--seed") {
            // The number passes through a signed long long, so seeds end at INT64_MAX although
            // options.seed is unsigned.
            ok = ParseInteger(text, 0, INT64_MAX, &number);
            options.seed = static_cast<uint64_t>(number);
        } else if (option == "--from-cycle") {
            ok = ParseInteger(text, INT32_MIN, INT32_MAX, &number);
            options.fromCycle = static_cast<int32_t>(number);
        } else if (option == "--tag-fraction") {
            ok = ParseFraction(text, &options.tagFraction);
        } else {
            return Usage("unknown option " + option);
        }
        if (!ok) return Usage("bad value for " + option + ": " + text);
    }
    if (counts != 3) return Usage("generate needs --pictures, --objects and --properties");
    std::string error;
    return engsim::GenerateProject(args[0], options, &error) ? 0 : Failed(error);
}

int Run(const std::vector<std::string>& args)
{
    if (args.empty()) return Usage("no command given");
    const std::string& command = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    std::string error;
    // Help is settled before a command checks its arguments, so "engsim load -h" prints the usage
    // of load instead of complaining about their number.
    if (IsHelp(command) || command == "help") return PrintUsage(nullptr);
    if (const Command* known = Find(command))
        for (const std::string& argument : rest)
            if (IsHelp(argument)) return PrintUsage(known);
    if (command == "demo") {
        if (rest.size() != 1) return Usage("demo needs exactly one folder");
        return engsim::WriteDemoProject(rest[0], &error) ? 0 : Failed(error);
    }
    if (command == "generate") return Generate(rest);
    if (command == "dump") {
        if (rest.empty() || rest.size() > 2) return Usage("dump needs a project file and at most one picture");
        std::string text = engsim::DumpProject(rest[0], rest.size() == 2 ? rest[1] : "", &error);
        // A successful dump starts with its project line, so an empty text can only mean failure.
        if (text.empty()) return Failed(error);
        // fwrite may do no more than fill the buffer of stdout; the flush brings out a write
        // error, such as a full disk, while the exit code can still report it.
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0
                   ? 0
                   : Failed("cannot write to standard output");
    }
    if (command == "load") {
        if (rest.size() != 2) return Usage("load needs a text file and a folder");
        std::string text;
        if (!engsim::ReadFile(rest[0], &text, &error)) return Failed(error);
        return engsim::LoadProjectText(text, rest[1], &error) ? 0 : Failed(rest[0] + ": " + error);
    }
    return Usage("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv)
{
    // A dump is the same bytes on every system.
    engsim::platform::BinaryStandardOutput();
    return Run(std::vector<std::string>(argv + 1, argv + argc));
}

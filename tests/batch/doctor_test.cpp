// retune-batch doctor: what it finds on the demo and on odd projects, with
// failing calls and a library short of an entry point, and that it changes
// nothing.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "batch/doctor_parts.h"
#include "engsim/tool/generate.h"
#include "tests/batch/batch_fixture.h"

namespace fs = std::filesystem;

const char* const kOddPlant = R"(
project "Odd.mcp"
picture "B.PDL"
  object "Pump"
    property "Speed" type 1 cycle 77 tag "B/Pump.Speed"
    property "speed" type 1 cycle 2 tag "B/Pump.speed"
    property "Color" type 9 cycle 2 tag "not a tag"
    property "Flow" type 2 cycle 77 tag "B/Pump.Flow"
  object ""
    property "Left"
picture "A.PDL"
  object "Motor"
    property "Torque" type 1 cycle 2 tag "A/Motor.Torque"
)";

struct DoctorCase {
    const char* name;
    const char* project;  // project text; nullptr: the demo project
    const char* failRules;
    bool withoutSaveAs;  // the program beside dmclient.dll and nosaveas/pdlcsapi.dll
    int status;
    std::vector<std::string> said;  // on the screen, in this order
};

void PrintTo(const DoctorCase& c, std::ostream* out)
{
    *out << c.name;
}

const DoctorCase kDoctorCases[] = {
    {"demo",
     nullptr,
     "",
     false,
     0,
     {"exports 3 of its 3 entry points", "exports 13 of its 13 entry points", "Entry points: 16 of 16",
      "6 PDLCSGetOleAppPtr", "Open projects: 1", "8 pictures: 8 opened, 8 listed, 8 read",
      "Bytes outside ASCII in object names: 2, the first \"Ventil_\\xE4\"",
      "tag name 255 bytes of the 255 a link record holds, AT THE LIMIT (picture \"Turbine.PDL\", object "
      "\"Speed_Controller\"",
      "PDLCSGetLink", "A PROJECT change, estimated", "\nRetune can work with this project.\n"}},
    {"unknown_codes",
     kOddPlant,
     "",
     false,
     1,
     {"2 pictures: 2 opened, 2 listed, 2 read", "3 objects, 6 properties, 5 links (4 of them tag links)",
      "Link type 9, unknown: 1 link, the first at picture \"B.PDL\", object \"Pump\", property \"Color\"",
      "Cycle 77, unknown: 2 links, 2 tag links among them, the first at picture \"B.PDL\", object \"Pump\", property "
      "\"Speed\"",
      "Empty object names: 1",
      "names that differ only in letter case, the first the properties of picture \"B.PDL\", object \"Pump\": "
      "\"Speed\" and \"speed\"",
      "\nRetune cannot work with this project yet: the cycle 77 of 2 tag links is unknown to Retune"}},
    {"property_enumeration_fails",
     nullptr,
     "PDLCSEnumPropertyEx:Boiler.PDL",
     false,
     1,
     {"8 pictures: 8 opened, 7 listed, 7 read",
      "    Boiler.PDL: PDLCSEnumPropertyEx: E1= 0x0000fa11 ; E2= 0x00000000 ; injected failure in "
      "PDLCSEnumPropertyEx: picture \"Boiler.PDL\"",
      "\nRetune cannot work with this project yet: 1 picture cannot be read whole, the first Boiler.PDL"}},
    {"without_PDLCSSaveAs",
     nullptr,
     "",
     true,
     0,
     {"exports 12 of its 13 entry points; lacks PDLCSSaveAs, which Retune does not call", "Entry points: 15 of 16",
      "\nRetune can work with this project.\n"}},
    {"connection_refused",
     nullptr,
     "DMConnectA",
     false,
     2,
     {"Entry points: 16 of 16", "FAILED", "5 DMEnumOpenedProjectsA", "not taken",
      "\nRetune cannot work here. The engineering system refused the connection."}},
};

class DoctorTest : public BatchTest, public testing::WithParamInterface<DoctorCase> {
protected:
    void MakeDemo()
    {
        std::string error;
        ASSERT_TRUE(engsim::WriteDemoProject(m_folder + "/demo", &error)) << error;
        m_projectFile = m_folder + "/demo/Demo.mcp";
        SetVariable("ENGSIM_PROJECTS", m_projectFile);
    }
    // retune-batch in a folder of its own beside dmclient.dll and the pdlcsapi.dll without PDLCSSaveAs.
    fs::path ProgramWithoutSaveAs()
    {
        const fs::path folder = fs::path(m_folder) / "nosaveas";
        fs::create_directories(folder);
        const fs::path bin = LibraryFolder();
        const std::string program = fs::exists(bin / "retune-batch.exe") ? "retune-batch.exe" : "retune-batch";
        fs::copy_file(bin / program, folder / program);
        fs::copy_file(bin / "dmclient.dll", folder / "dmclient.dll");
        fs::copy_file(bin / "nosaveas" / "pdlcsapi.dll", folder / "pdlcsapi.dll");
        return folder / "retune-batch";
    }
};

TEST_P(DoctorTest, ReportsWhatItFindsAndChangesNothing)
{
    const DoctorCase& c = GetParam();
    if (c.project)
        MakeProject(c.project);
    else
        MakeDemo();
    const std::map<std::string, std::string> files = PictureFiles();
    FailCalls(c.failRules);
    const std::string report = Journal("report.txt");
    const Result result = Batch({"doctor", "--report", report}, {},
                                c.withoutSaveAs ? ProgramWithoutSaveAs() : LibraryFolder() / "retune-batch");
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    std::size_t at = 0;
    for (const std::string& said : c.said) {
        const std::size_t found = result.out.find(said, at);
        EXPECT_NE(found, std::string::npos) << "not said after offset " << at << ": " << said << "\n" << result.out;
        if (found != std::string::npos) at = found + said.size();
    }
    // The verdict is the last line; the report file holds every line of the screen and more.
    EXPECT_EQ(result.out.find('\n', result.out.rfind('\n', result.out.size() - 2) + 1), result.out.size() - 1);
    const std::string whole = std::regex_replace(ReadFile(report), std::regex("\r\n"), "\n");
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) EXPECT_NE(whole.find(line + "\n"), std::string::npos) << line;
    EXPECT_GT(whole.size(), result.out.size());

    // Nothing changed: the files byte for byte, no write called, every picture opened closed.
    EXPECT_EQ(PictureFiles(), files);
    for (const char* write : {"PDLCSSetLink", "PDLCSSave", "PDLCSSaveAs", "PDLCSSetPropertyEx"})
        EXPECT_TRUE(Calls(write).empty()) << write;
    std::vector<std::string> opened = Calls("PDLCSOpenEx");
    std::vector<std::string> closed = Calls("PDLCSClose");
    for (std::string& call : opened)
        call = std::regex_replace(call, std::regex(R"(^PDLCSOpenEx\((.*), 0, err\)$)"), "$1");
    for (std::string& call : closed) call = std::regex_replace(call, std::regex(R"(^PDLCSClose\((.*), err\)$)"), "$1");
    EXPECT_EQ(opened, closed);
}

INSTANTIATE_TEST_SUITE_P(Stations, DoctorTest, testing::ValuesIn(kDoctorCases), CaseName);

TEST_F(DoctorTest, NamesTheLibrariesAndCountsAsTheDump)
{
    MakeDemo();
    const Result result = Batch({"doctor"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const std::string wordSize = sizeof(void*) == 8 ? ", 64-bit" : ", 32-bit";
    for (const char* library : {"dmclient.dll", "pdlcsapi.dll"}) {
        const std::string path = (LibraryFolder() / library).string();
        const std::size_t at = result.out.find("  " + std::string(library) + ": " + path + " (folder ");
        ASSERT_NE(at, std::string::npos) << path << "\n" << result.out;
        const std::size_t fileLine = result.out.find('\n', at) + 1;
        EXPECT_NE(result.out.substr(fileLine, result.out.find('\n', fileLine) - fileLine).find(" bytes, written 20"),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find(wordSize, fileLine), std::string::npos) << result.out;
    }
    // Where names have a code page, whether the demo's Latin-1 and UTF-8 names have a form in it.
    if (const UINT codePage = TextCodePage()) {
        EXPECT_NE(result.out.find("without a form in the system's code page " + std::to_string(codePage) + ": "),
                  std::string::npos)
            << result.out;
    }

    // The pictures of the project and what they hold, as the stand-in's own dump counts them.
    long pictures = 0, objects = 0, properties = 0, links = 0, tagLinks = 0;
    bool ofTheProject = false;
    std::istringstream dump(Dump());
    for (std::string line; std::getline(dump, line);) {
        line.erase(0, line.find_first_not_of(' '));
        if (line.rfind("picture \"", 0) == 0) {
            ofTheProject = line.find('/') == std::string::npos;  // not in a subfolder
            pictures += ofTheProject;
        } else if (line.rfind("folder ", 0) == 0 || line.rfind("file ", 0) == 0) {
            ofTheProject = false;
        } else if (ofTheProject && line.rfind("object \"", 0) == 0) {
            ++objects;
        } else if (ofTheProject && line.rfind("property \"", 0) == 0) {
            ++properties;
            std::smatch type;
            if (std::regex_search(line, type, std::regex(R"(" type (-?\d+) cycle)"))) {
                ++links;
                tagLinks += type[1] == "1" || type[1] == "2";
            }
        }
    }
    EXPECT_EQ(pictures, 8);
    const std::string counts = std::to_string(pictures) + " pictures: " + std::to_string(pictures) + " opened, " +
                               std::to_string(pictures) + " listed, " + std::to_string(pictures) + " read\n  " +
                               std::to_string(objects) + " objects, " + std::to_string(properties) + " properties, " +
                               std::to_string(links) + " links (" + std::to_string(tagLinks) + " of them tag links)";
    EXPECT_NE(result.out.find(counts), std::string::npos) << counts << "\n" << result.out;
}

TEST_F(BatchTest, DoctorTakesOnlyItsOwnOptions)
{
    MakePlant();
    Result result = Batch({"doctor", "--picture", "B.PDL"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("\"doctor\" takes no option --picture"), std::string::npos) << result.err;
    result = Batch({"doctor", "--report", (fs::path(m_folder) / "missing" / "report.txt").string()});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("the report cannot be written"), std::string::npos) << result.err;
    EXPECT_TRUE(Calls().empty());
    result = Batch({"doctor", "--help"});
    EXPECT_EQ(result.out.rfind("Usage: retune-batch doctor", 0), 0u) << result.out;
}

// doctor --report: a new file, or an earlier report replaced; never a file
// of anyone else's, a folder, or a place in the project's folder.

// What the test puts where the report is to go, before doctor runs.
enum class Before { Nothing, AsMade, Text, Folder, Library };

struct ReportTargetCase {
    const char* name;
    const char* target;  // below the test's folder; the project is Plant/Plant.mcp
    Before before;
    std::string text;  // Before::Text: the file's bytes
    int status;
    const char* said;  // on standard error, after the target's path
};

void PrintTo(const ReportTargetCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::string kEarlierReport = std::string(doctor::kReportFirstLine) + "\nRetune: an earlier run\n";
const char* const kNotAReport =
    ": the file exists and is no report of retune-batch doctor, the only files doctor replaces; it is left as it is. "
    "Give the path of a new file outside the project's folder, or of an earlier report.";
const char* const kInTheProject = ": it lies inside the project's folder ";

const ReportTargetCase kReportTargetCases[] = {
    {"onto_a_picture", "Plant/GraCS/B.PDL", Before::AsMade, "", 2, kNotAReport},
    {"onto_the_project_file", "Plant/Plant.mcp", Before::AsMade, "", 2, kNotAReport},
    {"onto_a_library", "pdlcsapi.dll", Before::Library, "", 2, kNotAReport},
    {"onto_a_file_of_ones_own", "notes.txt", Before::Text, "my own notes\n", 2, kNotAReport},
    {"onto_a_file_that_quotes_a_report", "notes.txt", Before::Text, "What doctor said:\n" + kEarlierReport, 2,
     kNotAReport},
    {"onto_a_folder", "notes", Before::Folder, "", 2, ": it is a folder."},
    {"into_the_project_folder", "Plant/report.txt", Before::Nothing, "", 2, kInTheProject},
    {"into_the_project_through_dot_dot", "elsewhere/../Plant/GraCS/report.txt", Before::Nothing, "", 2, kInTheProject},
    {"onto_an_earlier_report_in_the_project", "Plant/report.txt", Before::Text, kEarlierReport, 2, kInTheProject},
    {"as_a_new_file", "elsewhere/report.txt", Before::Nothing, "", 0, ", a new file."},
    {"onto_an_earlier_report", "report.txt", Before::Text, kEarlierReport, 0,
     ", in place of the earlier report there."},
    {"onto_an_earlier_report_with_windows_line_ends", "report.txt", Before::Text,
     std::string(doctor::kReportFirstLine) + "\r\nRetune: an earlier run\r\n", 0,
     ", in place of the earlier report there."},
};

class ReportTargetTest : public BatchTest, public testing::WithParamInterface<ReportTargetCase> {
protected:
    // Every folder and file below the test's folder with its bytes, but the
    // trace and the runs' own output.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_folder)) {
            const std::string name = fs::relative(entry.path(), m_folder).generic_string();
            if (name == "trace.log" || std::regex_match(name, std::regex("(out|err)[0-9]+\\.txt"))) continue;
            files[name] = entry.is_directory() ? std::string("(folder)") : ReadFile(entry.path());
        }
        return files;
    }
};

TEST_P(ReportTargetTest, WritesOnlyANewFileOrAnEarlierReport)
{
    const ReportTargetCase& c = GetParam();
    MakePlant();
    fs::create_directory(fs::path(m_folder) / "elsewhere");
    const fs::path target = fs::path(m_folder) / c.target;
    if (c.before == Before::Text) std::ofstream(target, std::ios::binary) << c.text;
    if (c.before == Before::Folder) fs::create_directory(target);
    if (c.before == Before::Library) fs::copy_file(LibraryFolder() / "pdlcsapi.dll", target);
    const std::map<std::string, std::string> before = Files();

    const Result result = Batch({"doctor", "--report", target.string()});
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(target.string() + c.said), std::string::npos) << result.err;
    std::map<std::string, std::string> after = Files();
    if (c.status == 2) {
        // Refused before anything was written: not a byte anywhere, no picture opened, nothing on the screen.
        EXPECT_EQ(after, before);
        EXPECT_TRUE(Calls("PDLCSOpenEx").empty());
        EXPECT_EQ(result.out, "");
        return;
    }
    // The report, whole, and nothing else written, not even beside it.
    const std::string written = fs::relative(target, m_folder).generic_string();
    const std::string report = after[written];
    EXPECT_EQ(report.rfind(std::string(doctor::kReportFirstLine) + "\n", 0), 0u) << report;
    EXPECT_NE(report.find(result.out.substr(result.out.rfind('\n', result.out.size() - 2) + 1)), std::string::npos)
        << "the verdict is missing\n"
        << report;
    after.erase(written);
    std::map<std::string, std::string> rest = before;
    rest.erase(written);
    EXPECT_EQ(after, rest);
}

INSTANTIATE_TEST_SUITE_P(Targets, ReportTargetTest, testing::ValuesIn(kReportTargetCases), CaseName);

TEST_F(DoctorTest, NamesAProjectPathThatTheCodePageCannotWrite)
{
    if (TextCodePage() == 0) GTEST_SKIP() << "names are bytes without a code page here: every path has its form";
    MakePlant();
    const std::u8string pump = u8"\u041D\u0430\u0441\u043E\u0441";
    std::string inCodePage;
    if (TextInCodePage(std::string(pump.begin(), pump.end()), kUtf8CodePage, TextCodePage(), &inCodePage))
        GTEST_SKIP() << "the system's code page " << TextCodePage() << " writes these characters";
    const fs::path folder = fs::path(m_folder) / fs::path(pump);
    fs::rename(fs::path(m_projectFile).parent_path(), folder);
#ifdef _WIN32
    _wputenv_s(L"ENGSIM_PROJECTS", (folder / "Plant.mcp").wstring().c_str());
#endif
    const Result result = Batch({"doctor"});
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("the project's path has characters that the system's ANSI code page cannot write"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("Move or rename the project's folder"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("pictures folder is missing"), std::string::npos) << result.out;
}

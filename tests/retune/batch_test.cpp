// retune-batch, run as a program of its own: its CSV, its change compared
// with the dialog's "Change" on a copy of the same project, its journal and
// undo, runs killed part way, its exit status and messages, and its doctor.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <sys/stat.h>

#include "batch/apply_file.h"
#include "batch/doctor_parts.h"
#include "engsim/tool/generate.h"
#include "tests/process.h"
#include "tests/retune/fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

// Eight tag links of the listed pictures have cycle 2 (500 ms): five in B.PDL and three in A.PDL,
// the number that the later tests count. "Color" has cycle 2 too but is no tag link, "Level" is a
// tag link at cycle 3, C.PDL is empty, and Archive/Old.PDL lies in a subfolder and is not listed.
// The literal is raw, so \xE4, \" and \x0A reach the reader of the project text as escapes and
// become one byte each there. Changing a link here changes counts, rates and line numbers expected
// far below.
const char* const kPlant = R"(
project "Plant.mcp"
picture "B.PDL"
  object "Pump"
    property "Speed" type 1 cycle 2 tag "B/Pump.Speed"
    property "speed" type 1 cycle 2 tag "B/Pump.speed"
    property "Speed " type 2 cycle 2 tag "B/Pump.Speed_"
    property "Flow" type 2 cycle 2 tag "B/Pump.Flow"
    property "Color" type 3 cycle 2 tag "not a tag"
    property "Level" type 1 cycle 3 tag "B/Pump.Level"
  object "Fan"
    property "Speed" type 2 cycle 2 tag "B/Fan.Speed"
  object "Idle"
picture "A.PDL"
  object "Motor"
    property "Torque" type 1 cycle 2 tag "A/Motor.Torque"
    property "Speed" type 1 cycle 2 tag "A/Motor.Speed"
  object "Ventil_\xE4, \"quoted\"\x0Anext line"
    property "Speed" type 1 cycle 2 tag "A/Ventil\xE4"
picture "C.PDL"
picture "Archive/Old.PDL"
  object "Pump"
    property "Speed" type 1 cycle 2 tag "Old"
)";

struct Result {
    // A Result that was never filled by a run holds "not started" rather than an exit code, so
    // that it cannot pass for a success.
    ExitStatus status = ExitStatus::NotStarted("not yet run");
    std::string out;
    std::string err;
};

// Where the program's standard output goes: a file; a pipe whose reader has
// gone; nowhere (the descriptor closed).
enum class Output { File, ClosedPipe, Closed };

// Tests fill this by position, as in {Output::File, true} and {c.output}, so the order of the two
// fields matters.
struct Launch {
    Output output = Output::File;
    bool console = false;  // a console of its own (hidden), which Ctrl+C needs on Windows
};

std::string ReadFile(const fs::path& file)
{
    // Binary mode keeps CR LF as it is in the file, which the CSV and journal tests depend on. A
    // file that cannot be opened gives an empty string, not an error, so a missing journal shows
    // up only in the comparison that follows.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

#ifdef _WIN32
// One argument as the C runtime splits a command line again.
std::string Quoted(const std::string& argument)
{
    // Backslashes are counted and held back until the next character shows what they mean: before
    // a quote they would escape it, before anything else they stand for themselves. The quotes
    // around the whole are always put, so an empty argument survives as "".
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n + 1: each is doubled, and one more escapes the
        // quote. So the three characters a\" turn into a\\\". Before any other character the held
        // backslashes are written once, which leaves an ordinary path as it was.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

// The two output files are made first, as inheritable handles, and handed over through the startup
// information; then the process is waited for. If a file cannot be created, the run comes back as
// not started with the system's message, and nothing has been launched.
ExitStatus Spawn(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& out,
                 const fs::path& err, const Launch& launch)
{
    std::string command = Quoted(program.string());
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const auto create = [&](const fs::path& file) {
        // Sharing for reading and writing lets ReadFile open the file after the run while another
        // process still holds an inherited handle to it. CREATE_ALWAYS empties a file left under
        // the same name.
        return CreateFileA(file.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE outFile = INVALID_HANDLE_VALUE;
    if (launch.output == Output::File) {
        outFile = create(out);
        if (outFile == INVALID_HANDLE_VALUE)
            return ExitStatus::NotStarted(out.string() + ": " + SystemMessage(GetLastError()));
    } else if (launch.output == Output::ClosedPipe) {
        HANDLE reader = nullptr;
        CreatePipe(&reader, &outFile, &inherit, 0);
        // The only reading end is gone before the program starts, so its first write to standard
        // output fails whatever the timing; no race with a reader that is about to close.
        CloseHandle(reader);
    }
    const HANDLE errFile = create(err);
    if (errFile == INVALID_HANDLE_VALUE) {
        // The error code is taken before CloseHandle, which may set another one and so hide why
        // the file could not be created.
        const DWORD error = GetLastError();
        if (outFile != INVALID_HANDLE_VALUE) CloseHandle(outFile);
        return ExitStatus::NotStarted(err.string() + ": " + SystemMessage(error));
    }
    STARTUPINFOA startup{};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // In the Closed case no file was made and outFile is still INVALID_HANDLE_VALUE. The program
    // is given a null handle instead, which means that it has no standard output at all.
    startup.hStdOutput = launch.output == Output::Closed ? nullptr : outFile;
    startup.hStdError = errFile;
    if (launch.console) {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    // Either flag keeps a window off the screen. CREATE_NO_WINDOW is enough for ordinary runs; a
    // run that is to receive Ctrl+C gets a new console, hidden by the SW_HIDE set above.
    const Process process(command, startup, launch.console ? CREATE_NEW_CONSOLE : CREATE_NO_WINDOW, true);
    // These are this process's own handles. The started program has inherited its own, so closing
    // them here takes nothing from it, while keeping them would leave two handles open for each
    // run of the test program.
    if (outFile != INVALID_HANDLE_VALUE) CloseHandle(outFile);
    CloseHandle(errFile);
    return process.Wait();
}
#else
// The redirections are only recorded here and carried out in the child, in the order they were
// added, before the program begins. The launch's console wish has no meaning on this side and is
// not read.
ExitStatus Spawn(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& out,
                 const fs::path& err, const Launch& launch)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    int pipeEnds[2] = {-1, -1};
    if (launch.output == Output::File) {
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else if (launch.output == Output::ClosedPipe) {
        // O_CLOEXEC keeps both pipe ends out of the started program. The copy that dup2 puts in
        // the place of standard output does not inherit that flag, so it is the one descriptor of
        // the pipe the program sees.
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) return ExitStatus::NotStarted(std::strerror(errno));
        // With the reading end closed before the start, the pipe has no reader from the first byte
        // on: a write raises SIGPIPE or, where that is ignored, fails with EPIPE.
        close(pipeEnds[0]);
        posix_spawn_file_actions_adddup2(&files, pipeEnds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addclose(&files, STDOUT_FILENO);
    }
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // As a shell starts a program: a closed pipe ends it unless it says otherwise.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // A signal that is ignored stays ignored across exec. If the test runner itself was started
    // with SIGHUP or SIGPIPE ignored, as nohup does with SIGHUP, the program would inherit that
    // and the interrupt and closed-pipe cases would test something else.
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const ExitStatus status = Run(program, arguments, &files, &attributes);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    // Still -1 unless the ClosedPipe case opened a pipe. The reading end was closed before the
    // start, so the writing end is the only one left to close.
    if (pipeEnds[1] != -1) close(pipeEnds[1]);
    return status;
}
#endif

// The CSV records of a text, each as its fields; comment lines left out.
std::vector<std::vector<std::string>> CsvRows(const std::string& text)
{
    // One pass over the bytes with two states: inside or outside quotes, and at the start of a
    // record or not. Commas and CR LF end fields and records only outside quotes, so an object
    // name with a comma and a line feed stays one field.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    // True at the start of a record only, not after a line feed inside a quoted field. That way a
    // '#' counts as the mark of a comment only where a record could begin.
    bool atStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (atStart && c == '#') {
            // Jumps to the line feed, and the loop's ++i then steps past it. atStart stays true,
            // so several comment lines in a row are all passed over; a comment without a line end
            // closes the text.
            i = text.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        atStart = false;
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote and must be looked for before a
            // single one, which ends the quoting. So "a ""b""" is read as a "b".
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Only CR LF outside quotes ends a record. A bare line feed there would become part of
            // the field, so a program that wrote its CSV with plain line feeds would show up as
            // one long record in the tests.
            row.push_back(field);
            field.clear();
            rows.push_back(row);
            row.clear();
            ++i;
            atStart = true;
        } else {
            field += c;
        }
    }
    // A last record without its CR LF is not added: what the tests count is whole records.
    return rows;
}

using Rows = std::vector<std::vector<std::string>>;

// picture/object/property of each data row.
std::vector<std::string> Addresses(const Rows& rows)
{
    std::vector<std::string> addresses;
    // Row 0 is the header. An empty list gives an empty result, since the loop starts at 1 and
    // does not run.
    for (std::size_t i = 1; i < rows.size(); ++i) addresses.push_back(rows[i][0] + "/" + rows[i][1] + "/" + rows[i][2]);
    return addresses;
}

}  // namespace

// Runs retune-batch as a child process against the project that the base fixture made, and gives
// its exit status and both outputs as a Result. The derived fixtures add the helpers of one
// command each. Everything a run leaves behind, from outputs and journals to sheets and reports,
// goes below the test's own folder.
class BatchTest : public RetuneTest {
protected:
    // The default program is looked up anew at each call, and a test can name another one, as the
    // doctor tests do with a copy that lies beside a different library. A program that cannot be
    // started is no exception here: it shows in the status.
    Result Batch(const std::vector<std::string>& arguments, const Launch& launch = {},
                 const fs::path& program = LibraryFolder() / "retune-batch")
    {
        Result result;
        // Files of each run's own: Wine starts a console host for each run,
        // which inherits these files and holds them a moment after the run ended.
        ++m_runs;
        // ReportTargetTest::Files leaves out names of exactly this form, "out" or "err" with a
        // number and ".txt". Another form here would make its comparison of the folder before and
        // after a run fail.
        const fs::path out = fs::path(m_folder) / ("out" + std::to_string(m_runs) + ".txt");
        const fs::path err = fs::path(m_folder) / ("err" + std::to_string(m_runs) + ".txt");
        result.status = Spawn(program, arguments, out, err, launch);
        // Unlike the messages below, the output is kept byte for byte, since several tests check
        // that CSV rows end in CR LF.
        result.out = ReadFile(out);
        // Messages are text: on Windows their lines end in CR LF.
        result.err = std::regex_replace(ReadFile(err), std::regex("\r\n"), "\n");
        return result;
    }
    int m_runs = 0;
    // Only builds a path in the test's folder and creates nothing. Tests use it for sheets,
    // reports and names that must not exist as well as for journals.
    std::string Journal(const std::string& name) const { return (fs::path(m_folder) / name).string(); }
    // The line that names the project at the start of each run.
    std::string ProjectLine() const
    {
        // A code page of 0 means that names are plain bytes on this system; the line then has no
        // remark about it. Tests compare the whole of standard error with this line, so any extra
        // message of a run makes them fail.
        const UINT codePage = TextCodePage();
        return "Project: " + m_projectFile +
               (codePage ? " (names in code page " + std::to_string(codePage) + ")" : std::string()) + "\n";
    }
    // The bytes of every file below the project's GraCS folder.
    std::map<std::string, std::string> PictureFiles() const
    {
        // Keyed by path, so that comparing two such maps finds a file that was added or has gone
        // as well as one whose bytes differ.
        std::map<std::string, std::string> files;
        const fs::path folder = fs::path(m_projectFile).parent_path() / "GraCS";
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path());
        return files;
    }
};

struct LinksCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> listed;  // picture/object/property, in the dialog's order
};

// GoogleTest finds this overload by the type of its argument and names the case with it in its
// messages. Without it, a failed case would be shown as the raw bytes of the struct. The case
// types below have one each for the same reason.
void PrintTo(const LinksCase& c, std::ostream* out)
{
    *out << c.name;
}

// The cases fix how choices are matched. Picture patterns and cycle texts ignore letter case
// ("b.pdl", "500 MS"), while objects and properties must match exactly, so "Speed" does not bring
// "speed" or "Speed ". Repeated --picture patterns add up. Without --all-links, "Color" is left
// out, as it is no tag link. The order is the dialog's, with A.PDL first although the project text
// begins with B.PDL.
const LinksCase kLinksCases[] = {
    {"tag_links",
     {},
     {"A.PDL/Motor/Speed", "A.PDL/Motor/Torque", "A.PDL/Ventil_\xE4, \"quoted\"\nnext line/Speed", "B.PDL/Fan/Speed",
      "B.PDL/Pump/Flow", "B.PDL/Pump/Level", "B.PDL/Pump/Speed", "B.PDL/Pump/speed", "B.PDL/Pump/Speed "}},
    {"all_links_of_an_object",
     {"--all-links", "--picture", "b.pdl", "--object", "Pump"},
     {"B.PDL/Pump/Color", "B.PDL/Pump/Flow", "B.PDL/Pump/Level", "B.PDL/Pump/Speed", "B.PDL/Pump/speed",
      "B.PDL/Pump/Speed "}},
    {"property_and_cycle",
     {"--property", "Speed", "--cycle", "500 MS", "--picture", "?.pdl"},
     {"A.PDL/Motor/Speed", "A.PDL/Ventil_\xE4, \"quoted\"\nnext line/Speed", "B.PDL/Fan/Speed", "B.PDL/Pump/Speed"}},
    {"cycle_by_code", {"--cycle", "3"}, {"B.PDL/Pump/Level"}},
    {"two_patterns",
     {"--picture", "C*", "--picture", "a*", "--object", "Motor"},
     {"A.PDL/Motor/Speed", "A.PDL/Motor/Torque"}},
};

class LinksTest : public BatchTest, public testing::WithParamInterface<LinksCase> {};

TEST_P(LinksTest, ListsTheChosenLinksAsCsv)
{
    const LinksCase& c = GetParam();
    MakeProject(kPlant);
    std::vector<std::string> arguments = {"links"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Result result = Batch(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, ProjectLine());  // nothing of a progress display in a file
    const Rows rows = CsvRows(result.out);
    ASSERT_FALSE(rows.empty()) << result.out;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"picture", "object", "property", "link type", "link type text",
                                                 "cycle", "cycle text", "tag name"}));
    // Compares order as well as content: the listed links must come in the order of the dialog's
    // lists.
    EXPECT_EQ(Addresses(rows), c.listed);
}

INSTANTIATE_TEST_SUITE_P(Choices, LinksTest, testing::ValuesIn(kLinksCases), CaseName);

// A picture whose file name has no form in the system's code page (where
// names are bytes without one, any name has): the dialog and retune-batch
// reach it alike, by a name the libraries take, never as question marks.
TEST_F(BatchTest, APictureNamedOutsideTheCodePageIsReachedByBoth)
{
    MakeProject(kPlant);
    const fs::path graCS = fs::path(m_projectFile).parent_path() / "GraCS";
    // The file is renamed after the project was made, so the project text itself never has to
    // carry the Cyrillic name.
    fs::rename(graCS / "B.PDL", graCS / fs::path(u8"\u041D\u0430\u0441\u043E\u0441.PDL"));  // "Pump"
    std::string name;  // as the system's search gives it
    CFileFind finder;
    // With CFileFind the name can be read only after FindNextFile, whose result says whether
    // another file follows. The last file is therefore handled in the round in which more turns
    // false.
    for (BOOL more = finder.FindFile((graCS.string() + AfxFolderSeparator() + "*.PDL").c_str()); more;) {
        more = finder.FindNextFile();
        const CString found = finder.GetFileName();
        // Of the pictures directly in the folder, two keep known names, so whatever else the
        // search finds is the renamed one, in the form that the system gives it.
        if (found != "A.PDL" && found != "C.PDL") name = found.str();
    }
    ASSERT_FALSE(name.empty());
    if (AfxIsNameWithoutForm(name.c_str()))
        GTEST_SKIP() << "the file system gives the name no short form: it is only listed, and choosing it says why";
    // A question mark would be the sign put in for a character that the code page lacks. Such a
    // name opens no file, and as a --picture pattern it would match other names as well.
    EXPECT_EQ(name.find('?'), std::string::npos) << name;

    Start();
    const std::vector<std::string> pictures = Ui().Items(IDC_PICTURE);
    EXPECT_NE(std::find(pictures.begin(), pictures.end(), name), pictures.end()) << name;
    Ui().Choose(IDC_PICTURE, name);
    EXPECT_EQ(Ui().Items(IDC_OBJECTS), (std::vector<std::string>{"Fan", "Idle", "Pump"}));
    EXPECT_TRUE(afxtest::MessageBoxes().empty()) << afxtest::MessageBoxText();
    Ui().CloseWindow();

    const Result links = Batch({"links", "--picture", name});
    EXPECT_EQ(links.status, 0) << links.err;
    const Rows rows = CsvRows(links.out);
    // The header and the six tag links of the former B.PDL: five of "Pump" and one of "Fan".
    // "Color" is not among them.
    ASSERT_EQ(rows.size(), 7u) << links.out;
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], name);
}

TEST_F(BatchTest, CsvKeepsTheBytesAndQuotesAsCsvRequires)
{
    MakeProject(kPlant);
    const Result result = Batch({"links", "--picture", "A.PDL", "--property", "Speed"});
    EXPECT_NE(result.out.find("A.PDL,Motor,Speed,1,Direct tag,2,500 ms,A/Motor.Speed\r\n"), std::string::npos)
        << result.out;
    // The name holds a comma, quotes and a line feed, so the field is quoted and its quotes
    // doubled, while the line feed inside stays bare and the record ends in CR LF. The byte E4
    // must come out unchanged in the name and in the tag.
    EXPECT_NE(result.out.find(
                  "A.PDL,\"Ventil_\xE4, \"\"quoted\"\"\nnext line\",Speed,1,Direct tag,2,500 ms,A/Ventil\xE4\r\n"),
              std::string::npos)
        << result.out;
    // Plain CSV that any reader takes: the code page is said beside it, on standard error.
    EXPECT_EQ(result.out.rfind("picture,object,property,", 0), 0u) << result.out;
    EXPECT_EQ(result.err, ProjectLine());
}

// Each scope and filter of the dialog, and the same choice on the command
// line, without and with each failure the engineering system can meet there:
// both programs leave the same project and give the same account.
struct SameAsDialogCase {
    // One choice, said twice: scope and filter are the texts chosen in the dialog's lists, and
    // arguments is the same choice on the command line. The remaining fields are empty for a run
    // without a failure, and the test takes from them whether it should expect status 0 or 1.
    std::string name;
    const char* scope;
    const char* filter;
    std::vector<std::string> arguments;
    std::string failRules{};         // from "Change" on
    const char* readOnly = nullptr;  // a picture whose file the run may not write
    const char* locked = nullptr;    // a picture another connection holds for writing
};

void PrintTo(const SameAsDialogCase& c, std::ostream* out)
{
    *out << c.name;
}

// The scope decides which of --picture and --object are given (both, the picture alone, neither),
// and "Selected Property" adds --property. A new scope or filter has to be entered here once; the
// failure cases are derived from this table.
const SameAsDialogCase kScopesAndFilters[] = {
    {"object_selected",
     "Object",
     "Selected Property",
     {"--picture", "B.PDL", "--object", "Pump", "--property", "Speed"}},
    {"object_all", "Object", "All Properties", {"--picture", "B.PDL", "--object", "Pump"}},
    {"picture_selected", "Picture", "Selected Property", {"--picture", "B.PDL", "--property", "Speed"}},
    {"picture_all", "Picture", "All Properties", {"--picture", "B.PDL"}},
    {"project_selected", "PROJECT", "Selected Property", {"--property", "Speed"}},
    {"project_all", "PROJECT", "All Properties", {}},
};

// Each failure, and the scopes and filters in which the dialog meets it (it
// opens, lists, saves and closes pictures only where it walks them).
struct Failure {
    const char* name;
    const char* rules;
    const char* readOnly;
    const char* locked;
    // Holds names of kScopesAndFilters. A name that is misspelt matches nothing there, and its
    // case is silently not made.
    std::vector<std::string> reachedIn;
};

// A rule names a call and may narrow it to a picture, an object and a property, separated by
// colons; a semicolon joins two rules. "open" on A.PDL is listed for project_all alone, for
// instance, since the choices limited to B.PDL do not open A.PDL. The last two rows use no rule:
// they hold a picture or make its file read-only instead.
const Failure kFailures[] = {
    {"read",
     "PDLCSGetLink:B.PDL:Pump:Speed",
     nullptr,
     nullptr,
     {"object_selected", "object_all", "picture_selected", "picture_all", "project_selected", "project_all"}},
    {"write",
     "PDLCSSetLink:B.PDL:Pump:Speed",
     nullptr,
     nullptr,
     {"object_selected", "object_all", "picture_selected", "picture_all", "project_selected", "project_all"}},
    {"open", "PDLCSOpenEx:A.PDL", nullptr, nullptr, {"project_all"}},
    {"list_objects", "PDLCSEnumObjList:A.PDL", nullptr, nullptr, {"project_selected"}},
    {"list_properties", "PDLCSEnumPropertyEx:B.PDL:Fan", nullptr, nullptr, {"picture_all", "project_all"}},
    {"save_and_close", "PDLCSSave:A.PDL;PDLCSClose:C.PDL", nullptr, nullptr, {"project_all"}},
    {"busy_picture", "", nullptr, "B.PDL", {"object_selected", "project_selected"}},
    {"read_only_picture", "", "B.PDL", nullptr, {"object_selected", "picture_all", "project_all"}},
};

std::vector<SameAsDialogCase> SameAsDialogCases()
{
    // The six plain choices come first, then one case for each failure and each choice that
    // reaches it: 6 + 22 = 28 cases at present. The names are joined, as in "open_project_all",
    // and so stay distinct.
    std::vector<SameAsDialogCase> cases(std::begin(kScopesAndFilters), std::end(kScopesAndFilters));
    for (const Failure& failure : kFailures)
        for (const SameAsDialogCase& choice : kScopesAndFilters)
            if (std::find(failure.reachedIn.begin(), failure.reachedIn.end(), choice.name) != failure.reachedIn.end())
                cases.push_back({std::string(failure.name) + "_" + choice.name, choice.scope, choice.filter,
                                 choice.arguments, failure.rules, failure.readOnly, failure.locked});
    return cases;
}

// The account of a run, less the line that names the command and the line
// end that a message on standard error is given, and with the time a library
// says it waited left out: it is measured.
std::string AccountIn(const std::string& text)
{
    // Everything up to and including this phrase is dropped, and with it the name of the command,
    // which the dialog and the program word differently. Without the phrase the result is empty,
    // which the test reads as "nothing failed".
    const std::string start = "did not complete everywhere.\n";
    const std::size_t at = text.find(start);
    if (at == std::string::npos) return "";
    std::string account = text.substr(at + start.size());
    while (!account.empty() && account.back() == '\n') account.pop_back();
    return std::regex_replace(account, std::regex("waited [0-9]+ ms"), "waited some ms");
}

class SameAsDialogTest : public BatchTest, public testing::WithParamInterface<SameAsDialogCase> {
protected:
    // Makes the project and the picture files as the case asks.
    void MakePlant(const std::string& name)
    {
        // Each program gets its own copy, in a folder of the given name, because the first run
        // changes what it works on.
        MakeProject(kPlant, name);
        const SameAsDialogCase& c = GetParam();
        if (c.readOnly) chmod((m_folder + "/" + name + "/GraCS/" + c.readOnly).c_str(), 0444);
    }
    // The returned object holds the picture for as long as it lives, so the caller's block decides
    // when the other connection lets go. A case without a held picture gives a null pointer, which
    // the callers only keep and do not use.
    std::unique_ptr<HeldPicture> Hold(const std::string& name)
    {
        const SameAsDialogCase& c = GetParam();
        return c.locked ? std::make_unique<HeldPicture>(m_folder + "/" + name + "/GraCS/" + c.locked) : nullptr;
    }
};

// The dialog runs first on one copy of the project, the program then on a second copy under the
// same failure. Three things must agree: the project text afterwards, the account of the failures,
// and whether there is an account at all.
TEST_P(SameAsDialogTest, ChangeLeavesWhatTheDialogLeavesAndTellsTheSame)
{
    const SameAsDialogCase& c = GetParam();
    MakePlant("Dialog");
    Start();
    Ui().Choose(IDC_PICTURE, "B.PDL");
    Ui().Choose(IDC_OBJECTS, "Pump");
    Ui().Choose(IDC_PROPERTIES, "Speed");
    Ui().Choose(IDC_FROM_CYCLE, "500 ms");
    Ui().Choose(IDC_TO_CYCLE, "1 min");
    Ui().Choose(IDC_SCOPE, c.scope);
    Ui().Choose(IDC_PROPERTY_FILTER, c.filter);
    // The rules are set after the choices were made, so that filling the dialog's lists still
    // works and the failure is met by "Change" itself.
    FailCalls(c.failRules);
    std::string byDialogAccount;
    {
        // The hold lasts for the click only. It has ended when the project is dumped, so the dump
        // is not taken while another connection has the picture.
        const auto held = Hold("Dialog");
        // Whatever the dialog's run writes to this process's standard error is caught and dropped,
        // so it does not mix with the test's own output.
        testing::internal::CaptureStderr();
        Ui().Click(IDC_CHANGE);
        testing::internal::GetCapturedStderr();
    }
    // The text has to be read before the boxes are closed in the next step. No box at all leaves
    // the account empty.
    if (!afxtest::MessageBoxes().empty()) byDialogAccount = afxtest::MessageBoxText();
    afxtest::CloseMessageBoxes();
    FailCalls("");
    const std::string byDialog = Dump();

    // From here on the dumps are those of the second copy; the dialog's result was kept in
    // byDialog before.
    MakePlant("Batch");
    const std::string before = Dump();
    std::vector<std::string> arguments = {"change", "--from", "500 ms", "--to", "1 min"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    FailCalls(c.failRules);
    Result result;
    {
        const auto held = Hold("Batch");
        result = Batch(arguments);
    }
    FailCalls("");
    // One flag for three ways to fail: an injected rule, a read-only file, a picture held by
    // another connection.
    const bool fails = !c.failRules.empty() || c.readOnly || c.locked;
    EXPECT_EQ(result.status, fails ? 1 : 0) << result.err;
    // Only asked of runs without a failure. With the write failure and the choice of one object
    // and one property, for instance, the single chosen link is the one that cannot be set, and
    // the project rightly stays as it was.
    if (!fails) {
        EXPECT_NE(before, byDialog);
    }
    EXPECT_EQ(Dump(), byDialog);
    EXPECT_EQ(AccountIn(result.err), AccountIn(byDialogAccount)) << "retune-batch:\n"
                                                                 << result.err << "\nthe dialog:\n"
                                                                 << byDialogAccount;
    // Two empty accounts would compare equal above. This line makes sure that the dialog did give
    // an account when something failed, and gave none otherwise.
    EXPECT_EQ(AccountIn(byDialogAccount).empty(), !fails) << byDialogAccount;
}

INSTANTIATE_TEST_SUITE_P(ScopesAndFilters, SameAsDialogTest, testing::ValuesIn(SameAsDialogCases()), CaseName);

TEST_F(BatchTest, DryRunWritesNothingAndCountsWhatChangeDoes)
{
    MakeProject(kPlant);
    const std::map<std::string, std::string> files = PictureFiles();
    const std::string before = Dump();
    const Result dry = Batch({"change", "--from", "500 ms", "--to", "2 s", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(PictureFiles(), files);  // byte for byte, nothing beside them
    EXPECT_EQ(Calls("PDLCSSetLink").size(), 0u);
    EXPECT_EQ(Calls("PDLCSSave").size(), 0u);
    // The pictures A, B and C are opened for reading and closed again, also in a preview. The
    // trace holds every call so far, so these counts must be taken before the next run adds its
    // own.
    EXPECT_EQ(Calls("PDLCSClose").size(), 3u);

    const Result listed = Batch({"change", "--from", "500 ms", "--to", "2 s", "--dry-run", "--list"});
    // The same eight links that the change below sets: three in A.PDL and five in B.PDL.
    EXPECT_EQ(Addresses(CsvRows(listed.out)).size(), 8u) << listed.out;
    EXPECT_EQ(listed.err, ProjectLine() + dry.out);  // the counts go beside the list

    const Result change = Batch({"change", "--from", "500 ms", "--to", "2 s"});
    EXPECT_EQ(change.status, 0) << change.err;
    // The preview also says what each picture's tag links ask for before and after.
    EXPECT_EQ(dry.out, "A.PDL: 3 links would change, tag reads per second from 6 to 1.5\n"
                       "B.PDL: 5 links would change, tag reads per second from 11 to 3.5\n"
                       "In all: 8 links would change in 2 of 3 pictures.\n");
    // Takes the preview's wording to that of the change. The dot does not match a line end, so
    // only the rest of a picture's line goes, and the total line has no such part. The rates
    // removed here: at 500 ms a link asks 2 reads a second, so A.PDL has 3 x 2 = 6 before and 3 x
    // 0.5 = 1.5 after; B.PDL has 5 x 2 plus 1 for "Level" at 1 s, 11, and then 5 x 0.5 + 1 = 3.5.
    EXPECT_EQ(std::regex_replace(dry.out, std::regex("would change(, tag reads.*)?"), "changed"), change.out);
    EXPECT_EQ(change.out,
              "A.PDL: 3 links changed\nB.PDL: 5 links changed\nIn all: 8 links changed in 2 of 3 pictures.\n");
    EXPECT_NE(Dump(), before);
}

TEST_F(BatchTest, UndoReturnsTheProjectToItsStateBeforeTheChange)
{
    MakeProject(kPlant);
    const std::string before = Dump();
    const std::string journal = Journal("change.csv");
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}).status, 0);
    const std::string changed = Dump();
    const std::string text = ReadFile(journal);
    // rfind with start 0 can match only at offset 0, so a result of 0 means that the text begins
    // with these bytes. Other tests here check beginnings in the same way. The fixed part stops at
    // "command,", because the following lines vary from run to run or from system to system.
    EXPECT_EQ(
        text.rfind("retune-batch journal,2\r\nproject," + m_projectFile + "\r\nprogram,retune-batch\r\ncommand,", 0),
        0u)
        << text;
    EXPECT_NE(text.find("\r\ntime,20"), std::string::npos) << text;
    // A record holds picture, object, property, link type and tag, then the cycle before and
    // after: 2 to 4 is 500 ms to 2 s. The old cycle is what undo puts back; the new one lets it
    // see whether the link was changed since.
    EXPECT_NE(text.find("B.PDL,Pump,Speed,1,B/Pump.Speed,2,4\r\n"), std::string::npos) << text;
    // The closing line counts the records, eight here, and says how the run ended.
    EXPECT_TRUE(text.ends_with("\r\nend,8,ended\r\n")) << text;

    // The undo can be undone in its turn.
    const std::string undoJournal = Journal("undo.csv");
    // Undo writes a journal of its own with the cycles the other way round. Undoing that one must
    // lead back to the changed state, which shows that an undo is recorded in the same way as a
    // change.
    const Result undo = Batch({"undo", journal, "--journal", undoJournal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(undo.out, "In all: 8 links put back, 0 links already back, 0 links changed since the journal and left "
                        "as they are.\n");
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Batch({"undo", undoJournal}).status, 0);
    EXPECT_EQ(Dump(), changed);
}

TEST_F(BatchTest, UndoLeavesALinkChangedSinceAndSaysSo)
{
    MakeProject(kPlant);
    const std::string before = Dump();
    const std::string journal = Journal("change.csv");
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}).status, 0);
    // After this second change "Fan" stands at 1 s, while the journal of the first says 2 s. Undo
    // must see the difference, leave the link alone and still put back the other seven.
    ASSERT_EQ(Batch({"change", "--from", "2 s", "--to", "1 s", "--picture", "B.PDL", "--object", "Fan"}).status, 0);

    const Result undo = Batch({"undo", journal});
    EXPECT_EQ(undo.status, 1);
    EXPECT_NE(undo.err.find("picture \"B.PDL\", object \"Fan\", property \"Speed\": now Indirect tag, 1 s"),
              std::string::npos)
        << undo.err;
    EXPECT_NE(undo.out.find("7 links put back, 0 links already back, 1 link changed since"), std::string::npos)
        << undo.out;
    // The state before with one exception: the link of "Fan" keeps cycle 3 (1 s), the value of the
    // later change, rather than the journal's old cycle 2.
    const std::string expected = std::regex_replace(before, std::regex(R"(type 2 cycle 2 tag "B/Fan.Speed")"),
                                                    R"(type 2 cycle 3 tag "B/Fan.Speed")");
    // A pattern that matched nothing would leave the text as it was and make the comparison below
    // mean something else.
    EXPECT_NE(expected, before);
    EXPECT_EQ(Dump(), expected);
}

// The run dies at a chosen call, as if killed; its journal undoes what it did.
struct KillCase {
    const char* name;
    const char* rule;
    long journalled;  // links in the journal: the one being written when the run died included
};

void PrintTo(const KillCase& c, std::ostream* out)
{
    *out << c.name;
}

// "@3" lets three calls pass and acts on the fourth. A record is written before its link is set,
// so a run that dies at the fourth write has four records in its journal. The other numbers
// follow: one at the first write, and all eight (three of A.PDL, five of B.PDL) once the saving of
// B.PDL is reached.
const KillCase kKillCases[] = {
    {"first_write", "PDLCSSetLink+kill", 1},
    {"fourth_write", "PDLCSSetLink@3+kill", 4},
    {"before_saving", "PDLCSSave:B.PDL+kill", 8},
    {"last_close", "PDLCSClose:C.PDL+kill", 8},
};

class KilledRunTest : public BatchTest, public testing::WithParamInterface<KillCase> {};

TEST_P(KilledRunTest, UndoFromTheJournalReturnsToTheStateBefore)
{
    MakeProject(kPlant);
    const std::string before = Dump();
    const std::string journal = Journal("change.csv");
    // The rule must be taken away again after this run, or the undo below would die at the same
    // call.
    FailCalls(GetParam().rule);
    const Result killed = Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal});
    FailCalls("");
    // 137 is 128 + 9, the way a shell reports a program ended by SIGKILL.
    EXPECT_EQ(killed.status, 137) << killed.err;
    const std::string text = ReadFile(journal);
    long records = 0;
    // Each record of this change ends in ",2,4" and CR LF, so counting these endings counts whole
    // records; a line that was cut short is not among them. The loop steps on by one byte after
    // each find to look for the next.
    for (std::size_t at = 0; (at = text.find(",2,4\r\n", at)) != std::string::npos; ++at) ++records;
    EXPECT_EQ(records, GetParam().journalled) << text;
    const Result undo = Batch({"undo", journal});
    // A journal can name a link whose new cycle never reached the picture's file. Status 0 shows
    // that undo takes such a link as already back and not as a conflict.
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Dump(), before);
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledRunTest, testing::ValuesIn(kKillCases), CaseName);

TEST_F(BatchTest, ALastLineCutShortIsAChangeNeverMade)
{
    MakeProject(kPlant);
    const std::string before = Dump();
    const std::string journal = Journal("change.csv");
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--picture", "A.PDL", "--journal", journal}).status,
              0);
    // The added piece has too few fields and no line end, as when a run dies while writing. It
    // names a link of B.PDL, which the change of A.PDL alone did not touch, so undo must pass over
    // it without looking for that link's old cycle.
    std::ofstream(journal, std::ios::app | std::ios::binary) << "B.PDL,Pump,Speed,1,B/Pump.Spe";
    const Result undo = Batch({"undo", journal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_NE(undo.err.find("is torn (cut short or never written whole): passed over; every whole record before it is "
                            "undone."),
              std::string::npos)
        << undo.err;
    EXPECT_EQ(Dump(), before);
}

// A journal that cannot be trusted is refused whole: nothing is written.
struct RefusedCase {
    const char* name;
    // Looked for as plain text, and only the first place where it occurs is replaced.
    const char* from;  // a piece of the journal, replaced by `to`
    const char* to;
    const char* said;
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

const RefusedCase kRefusedCases[] = {
    {"damaged_record", "B.PDL,Fan,Speed,2,B/Fan.Speed,2,4", "B.PDL,Fan,Speed,2,B/Fan.Speed,2",
     "line 12: it is damaged"},
    {"no_number", "B.PDL,Fan,Speed,2,B/Fan.Speed,2,4", "B.PDL,Fan,Speed,two,B/Fan.Speed,2,4", "line 12: it is damaged"},
    {"another_project", "/Plant.mcp\r\n", "/Other.mcp\r\n", "line 2: it is the journal of another project"},
    {"not_a_journal", "retune-batch journal,2", "picture,object", "line 1: this is not a journal"},
    {"cycle_99", "B.PDL,Fan,Speed,2,B/Fan.Speed,2,4", "B.PDL,Fan,Speed,2,B/Fan.Speed,2,99",
     "line 12: it is damaged: a cycle is no code"},
    {"cycle_minus_5", "B.PDL,Fan,Speed,2,B/Fan.Speed,2,4", "B.PDL,Fan,Speed,2,B/Fan.Speed,-5,4",
     "line 12: it is damaged: a cycle is no code"},
};

class RefusedJournalTest : public BatchTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedJournalTest, NamesTheLineAndWritesNothing)
{
    const RefusedCase& c = GetParam();
    MakeProject(kPlant);
    const std::string journal = Journal("change.csv");
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}).status, 0);
    std::string text = ReadFile(journal);
    // One more line in the header on both systems: the code page line comes on
    // Windows only, and a line of a name unknown to undo is passed over.
    if (TextCodePage() == 0) text = std::regex_replace(text, std::regex("time,"), "note,x\r\ntime,");
    // The assertion below stops the test when the piece is not there. Otherwise an unchanged
    // journal would be undone, and the failure would say nothing about the cause.
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, std::strlen(c.from), c.to);
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;
    const std::string changed = Dump();
    // The calls of the change itself are still in the trace. Clearing it makes the check for
    // PDLCSSetLink below speak of the undo only.
    ClearTrace();

    const Result undo = Batch({"undo", journal});
    // In these tests status 2 stands for a run that was refused before it began its work, and 1
    // for one that ran and has something to report.
    EXPECT_EQ(undo.status, 2);
    EXPECT_NE(undo.err.find(c.said), std::string::npos) << undo.err;
    EXPECT_TRUE(Calls("PDLCSSetLink").empty());
    EXPECT_EQ(Dump(), changed);
}

INSTANTIATE_TEST_SUITE_P(Journals, RefusedJournalTest, testing::ValuesIn(kRefusedCases), CaseName);

TEST_F(BatchTest, FailedCallsGiveTheDialogsAccountAndStatusOne)
{
    MakeProject(kPlant);
    // One write and one read fail, each for a single link at 500 ms. Of the eight links six are
    // changed, and the two failures are counted together as links that could not be read or
    // written.
    FailCalls("PDLCSSetLink:B.PDL:Fan;PDLCSGetLink:A.PDL:Motor:Torque");
    const Result result = Batch({"change", "--from", "500 ms", "--to", "2 s"});
    EXPECT_EQ(result.status, 1);
    for (const char* line : {"\"change\" did not complete everywhere.", "Links changed: 6\n",
                             "Links that could not be read or written: 2\n", "In the pictures: A.PDL, B.PDL\n",
                             "injected failure in PDLCSSetLink: picture \"B.PDL\", object \"Fan\""})
        EXPECT_NE(result.err.find(line), std::string::npos) << line << "\n" << result.err;
}

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* said;
};

void PrintTo(const UsageCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each case has one mistake, and the message must name the word or option in question. The
// misspelt "chnage" is meant so. "16" is refused as a cycle although it is a number, since only
// known codes and texts are taken. Both forms of an option with a value, "--project a" and
// "--project=b", count as the same option when it is given twice.
const UsageCase kUsageCases[] = {
    {"no_command", {}, "no command given"},
    {"unknown_command", {"chnage"}, "unknown command \"chnage\""},
    {"no_to", {"change", "--from", "500 ms"}, "change needs --to"},
    {"unknown_cycle", {"change", "--from", "16", "--to", "2 s"}, "unknown cycle \"16\" for --from"},
    {"option_of_another_command", {"links", "--to", "2 s"}, "\"links\" takes no option --to"},
    {"undo_without_journal", {"undo"}, "undo needs one journal file"},
    {"journal_of_a_dry_run",
     {"change", "--from", "2", "--to", "4", "--dry-run", "--journal", "j.csv"},
     "takes no --journal"},
    // A forgotten value must not take the next option: a preview stays one.
    {"journal_without_its_name",
     {"change", "--from", "2", "--to", "4", "--journal", "--dry-run"},
     "--journal needs a value, and \"--dry-run\" is an option"},
    {"from_twice", {"change", "--from", "2", "--to", "4", "--from", "3"}, "--from is given twice"},
    {"project_twice", {"links", "--project", "a.mcp", "--project=b.mcp"}, "--project is given twice"},
    {"journal_and_none",
     {"change", "--from", "2", "--to", "4", "--journal", "j.csv", "--no-journal"},
     "--journal and --no-journal exclude each other"},
    {"undo_last_and_a_journal", {"undo", "--last", "j.csv"}, "undo takes a journal file or --last, not both"},
    {"undo_of_nothing", {"undo"}, "undo needs one journal file, or --last"},
};

class UsageTest : public BatchTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(UsageTest, SaysWhatIsWrongInOneLine)
{
    const UsageCase& c = GetParam();
    MakeProject(kPlant);
    const Result result = Batch(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // Exactly one line end: the message is a single line, and the line that names the project has
    // not been written either.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_TRUE(Calls().empty());  // nothing was started
}

INSTANTIATE_TEST_SUITE_P(Mistakes, UsageTest, testing::ValuesIn(kUsageCases), CaseName);

TEST_F(BatchTest, HelpForEachCommand)
{
    for (const char* command : {"links", "change", "undo", "journals"}) {
        // No project was made in this test, so help must not depend on an open one.
        const Result result = Batch({command, "--help"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out.rfind(std::string("Usage: retune-batch ") + command, 0), 0u) << result.out;
    }
    EXPECT_EQ(Batch({"--help"}).out.rfind("Usage: retune-batch COMMAND", 0), 0u);
}

// Every change is journalled unless the user says otherwise: retune-batch's
// and the dialog's alike, into the user's own folder, and undone from there.
struct KeptCase {
    const char* name;
    const char* program;  // what the journals list says ran it
};

void PrintTo(const KeptCase& c, std::ostream* out)
{
    *out << c.name;
}

const KeptCase kKeptCases[] = {
    {"change", "retune-batch"},
    {"dialog_project", "dialog"},
};

// Adds what the tests of kept journals share: the table that "journals" prints, the files below
// the state folder, and a change made through the dialog. Tests that are not about the program
// that made the change use the same fixture through TEST_F.
class KeptJournalTest : public BatchTest, public testing::WithParamInterface<KeptCase> {
protected:
    // The rows of retune-batch journals, each split at its runs of blanks.
    std::vector<std::vector<std::string>> JournalRows(const std::vector<std::string>& more = {})
    {
        std::vector<std::string> arguments = {"journals"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const Result result = Batch(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        std::vector<std::vector<std::string>> rows;
        std::istringstream lines(result.out);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> cells;
            for (std::size_t at = 0; at < line.size();) {
                // Two blanks in a row separate cells, so a single blank stays inside one, as in
                // "Began (UTC)" or "500 ms". A cell that is empty vanishes in the gap and the
                // later ones move up by one. For that reason the tests take the journal's name,
                // the last column, with back().
                const std::size_t gap = line.find("  ", at);
                // When no gap follows, gap is npos and the difference is a very large count;
                // substr then takes the rest of the line.
                cells.push_back(line.substr(at, gap - at));
                at = gap == std::string::npos ? line.size() : line.find_first_not_of(' ', gap);
            }
            rows.push_back(cells);
        }
        return rows;
    }
    std::vector<std::string> KeptFiles() const
    {
        std::vector<std::string> files;
        std::error_code error;
        // With the error code, a state folder that does not exist yet gives an empty walk instead
        // of an exception. That is the normal case when no journal was ever kept.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_stateFolder, error))
            if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
        // The order of a directory walk is not fixed. The names hold the start time, so for one
        // project name order is also the order of the runs.
        std::sort(files.begin(), files.end());
        return files;
    }
    // Scope PROJECT with "All Properties" is the dialog's counterpart of a change without any
    // filter, so both programs change the same eight links. The picture, object and property are
    // chosen first all the same, as in the comparison with the dialog above.
    void ChangeThroughTheDialog(const char* from, const char* to)
    {
        Start();
        Ui().Choose(IDC_PICTURE, "B.PDL");
        Ui().Choose(IDC_OBJECTS, "Pump");
        Ui().Choose(IDC_PROPERTIES, "Speed");
        Ui().Choose(IDC_FROM_CYCLE, from);
        Ui().Choose(IDC_TO_CYCLE, to);
        Ui().Choose(IDC_SCOPE, "PROJECT");
        Ui().Choose(IDC_PROPERTY_FILTER, "All Properties");
        testing::internal::CaptureStderr();
        Ui().Click(IDC_CHANGE);
        testing::internal::GetCapturedStderr();
    }
};

TEST_P(KeptJournalTest, IsListedAndUndoneByUndoLast)
{
    const KeptCase& c = GetParam();
    MakeProject(kPlant);
    const std::string before = Dump();
    if (std::string(c.program) == "dialog") {
        ChangeThroughTheDialog("500 ms", "2 s");
        EXPECT_TRUE(afxtest::MessageBoxes().empty()) << afxtest::MessageBoxText();
    } else {
        const Result change = Batch({"change", "--from", "500 ms", "--to", "2 s"});
        ASSERT_EQ(change.status, 0) << change.err;
        EXPECT_NE(change.err.find("Journal: " + m_stateFolder), std::string::npos) << change.err;
    }
    ASSERT_NE(Dump(), before);
    const std::vector<std::string> files = KeptFiles();
    ASSERT_EQ(files.size(), 1u);
    // The name is made of the project's name, the start in UTC (the "T" and "Z" of the basic ISO
    // 8601 form) and the command. The dialog's journal follows the same pattern, which is why one
    // check serves both cases.
    EXPECT_TRUE(std::regex_match(files[0], std::regex("Plant_20[0-9]{6}T[0-9]{6}Z_change\\.csv"))) << files[0];

    std::vector<std::vector<std::string>> rows = JournalRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Began (UTC)", "Program", "Command", "Links changed", "State", "By",
                                                 "Ended", "Journal"}));
    EXPECT_EQ(rows[1][1], c.program);
    EXPECT_NE(rows[1][2].find("500 ms"), std::string::npos) << rows[1][2];
    EXPECT_EQ(rows[1][3], "8");
    EXPECT_EQ(rows[1][4], "in effect");
    // Taken from the end of the row: a change still in effect has nothing in the column "By", and
    // an empty cell is lost in JournalRows.
    EXPECT_EQ(rows[1].back(), files[0]);

    const Result undo = Batch({"undo", "--last"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_NE(undo.out.find("8 links put back"), std::string::npos) << undo.out;
    EXPECT_EQ(Dump(), before);

    // The undo is kept too, and names what it undid.
    rows = JournalRows();
    // The newest run comes first: row 1 is now the undo, row 2 the change, below the header in row
    // 0.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[1][2].find("undo --last (of " + files[0] + ")"), std::string::npos) << rows[1][2];
    EXPECT_EQ(rows[2][4], "undone");
    // Here the column "By" is filled, with the file name of the journal that the undo kept. The
    // two rows thereby point at each other.
    EXPECT_EQ(rows[2][5], rows[1].back());
    // The undo's own journal is still listed, but --last does not take it. If it did, a second
    // "undo --last" would put the change back in effect instead of going further back.
    const Result again = Batch({"undo", "--last"});
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("No kept journal of this project is left to undo."), std::string::npos) << again.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, KeptJournalTest, testing::ValuesIn(kKeptCases), CaseName);

// Uses the parameterised fixture for its helpers only. Under TEST_F there is no current case, so
// GetParam must not be called in this test or in the ones like it below.
TEST_F(KeptJournalTest, UndoLastTakesTheNewestChangesInTurn)
{
    MakeProject(kPlant);
    const std::string before = Dump();
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s"}).status, 0);
    const std::string first = Dump();
    ASSERT_EQ(Batch({"change", "--from", "2 s", "--to", "1 min", "--picture", "B.PDL"}).status, 0);
    ASSERT_NE(Dump(), first);

    // Takes back the second change, 2 s to 1 min in B.PDL. The next call must pass over that
    // change, now undone, and over the journal of this undo, and reach the first change.
    EXPECT_EQ(Batch({"undo", "--last"}).status, 0);
    EXPECT_EQ(Dump(), first);
    EXPECT_EQ(Batch({"undo", "--last"}).status, 0);
    EXPECT_EQ(Dump(), before);
}

// A newest journal that cannot be read stops undo --last: it never passes
// over it to undo the change before.
TEST_F(KeptJournalTest, UndoLastRefusesADamagedNewestJournalAndJournalsSaysWhy)
{
    MakeProject(kPlant);
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s"}).status, 0);
    ASSERT_EQ(Batch({"change", "--from", "2 s", "--to", "1 min", "--picture", "B.PDL"}).status, 0);
    std::vector<std::string> files = KeptFiles();
    ASSERT_EQ(files.size(), 2u);
    // In name order the later run comes last, also in the same second ("_2").
    const std::string newest = files[1];
    const fs::path damaged = fs::path(m_stateFolder) / "retune" / "journals" / newest;
    std::string text = ReadFile(damaged);
    // The line of column names is the last of the header, so what is put after it stands as the
    // first record.
    const std::size_t columns = text.find("new cycle\r\n");
    ASSERT_NE(columns, std::string::npos) << text;
    // 11 is the length of "new cycle" and its CR LF, 9 + 2. The added record has two fields
    // instead of seven, but a proper line end, so it cannot pass for a last line that was cut
    // short.
    text.insert(columns + 11, "B.PDL,Pump\r\n");
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << text;
    const std::string changed = Dump();
    ClearTrace();

    const Result undo = Batch({"undo", "--last"});
    EXPECT_EQ(undo.status, 2);
    EXPECT_NE(undo.err.find("the journal " + damaged.string() + " cannot be read or checked: line "), std::string::npos)
        << undo.err;
    EXPECT_NE(undo.err.find("it is damaged"), std::string::npos) << undo.err;
    EXPECT_NE(undo.err.find("retune-batch undo FILE"), std::string::npos) << undo.err;
    EXPECT_TRUE(Calls("PDLCSSetLink").empty());
    EXPECT_EQ(Dump(), changed);

    const Result journals = Batch({"journals"});
    // The list is still given, with the damaged journal marked in it. Status 1 and a message with
    // the line say that something could not be read, whereas undo refuses altogether with 2.
    EXPECT_EQ(journals.status, 1);
    EXPECT_NE(journals.out.find("unreadable"), std::string::npos) << journals.out;
    EXPECT_NE(journals.err.find("The journal " + damaged.string() + " cannot be read: line"), std::string::npos)
        << journals.err;
}

// A journal given by name is in the project's history too.
TEST_F(KeptJournalTest, AChangeWithAJournalOfItsOwnIsUndoneByUndoLast)
{
    MakeProject(kPlant);
    const std::string before = Dump();
    const std::string journal = Journal("own.csv");
    // The file lies outside the state folder, so "undo --last" can find it only through what the
    // run noted in the project's history.
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}).status, 0);
    const Result undo = Batch({"undo", "--last"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_NE(undo.out.find("8 links put back"), std::string::npos) << undo.out;
    EXPECT_EQ(Dump(), before);
    const std::vector<std::vector<std::string>> rows = JournalRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][4], "undone");
    // Compared as files and not as text, since the list may spell the path in another way than the
    // test does.
    EXPECT_TRUE(IsSameFile(rows[2].back().c_str(), journal.c_str())) << rows[2].back();
}

TEST_F(KeptJournalTest, NoJournalIsSaidAndKeepsNothing)
{
    MakeProject(kPlant);
    const Result change = Batch({"change", "--from", "500 ms", "--to", "2 s", "--no-journal"});
    EXPECT_EQ(change.status, 0) << change.err;
    EXPECT_NE(change.err.find("this change cannot be undone"), std::string::npos) << change.err;
    EXPECT_TRUE(KeptFiles().empty());
    // The state folder is empty, so --last has nothing to take: the change made without a journal
    // must not be mistaken for something it can undo.
    EXPECT_EQ(Batch({"undo", "--last"}).status, 2);
}

// The dialog's change does not depend on its journal: when the journal cannot
// be kept, every link is changed as ever, and the account says so.
TEST_F(KeptJournalTest, ADialogChangeWhoseJournalCannotBeKeptChangesEverythingAndSaysSo)
{
    // The expected result comes from the program, on a project of its own. --no-journal matters
    // here: a kept journal would create the state folder, and the plain file that is to stand in
    // its place could not be made further down.
    MakeProject(kPlant, "Batch");
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--no-journal"}).status, 0);
    const std::string expected = Dump();

    MakeProject(kPlant);
    // A file where the folder of the journals would be made.
    std::ofstream(m_stateFolder) << "not a folder";
    ChangeThroughTheDialog("500 ms", "2 s");
    EXPECT_EQ(Dump(), expected);
    // One box carries the whole account, both the count of changed links and the reason why the
    // journal is missing. A separate box for the journal would fail here.
    ASSERT_EQ(afxtest::MessageBoxes().size(), 1u);
    const std::string account = afxtest::MessageBoxText();
    afxtest::CloseMessageBoxes();
    EXPECT_NE(account.find("\"Change\" was not recorded for undo."), std::string::npos) << account;
    EXPECT_NE(account.find("Links changed: 8"), std::string::npos) << account;
    EXPECT_NE(account.find("The change was not recorded, so retune-batch undo cannot put it back: The folder of the "
                           "journals cannot be made"),
              std::string::npos)
        << account;
}

TEST_F(BatchTest, NotStartedWithoutAProjectOrOverAnExistingJournal)
{
    // Run before any project is made. The message must be the only output, without the line that
    // names a project.
    Result result = Batch({"links"});  // no project is open
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "No project is open in the engineering system. Open a project there, then start Retune "
                          "again.\n");

    MakeProject(kPlant);
    const std::string journal = Journal("kept.csv");
    std::ofstream(journal) << "an earlier record";
    result = Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("exists already"), std::string::npos) << result.err;
    // The file under the chosen name keeps its bytes, and the next line shows that no picture was
    // opened: the journal is secured before any work on the project begins.
    EXPECT_EQ(ReadFile(journal), "an earlier record");
    EXPECT_TRUE(Calls("PDLCSOpenEx").empty());
}

TEST_F(BatchTest, DoubleDashEndsTheOptionsAndVersionIsSaid)
{
    MakeProject(kPlant);
    const std::string before = Dump();
    const std::string journal = Journal("-change.csv");  // a name that reads as an option
    // The other spelling of an option with a value, joined by "=". The undo that follows gives the
    // journal after "--", behind which nothing is read as an option.
    const Result change = Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal=" + journal});
    ASSERT_EQ(change.status, 0) << change.err;
    const Result undo = Batch({"undo", "--", journal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Dump(), before);

    const Result version = Batch({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("retune-batch 0.", 0), 0u) << version.out;
}

// A project of many links, so that output that is lost is lost part way.
std::string ManyLinks(int count)
{
    std::string text = "project \"Plant.mcp\"\npicture \"A.PDL\"\n  object \"Pump\"\n";
    // The names count from 10000, so they all have five digits and their order as text is the
    // order of their numbers. With the single link in B.PDL the project has count + 1 links, 3001
    // in the test that uses it.
    for (int i = 0; i < count; ++i)
        text += "    property \"P" + std::to_string(10000 + i) + "\" type 1 cycle 2 tag \"A/Pump.P" +
                std::to_string(i) + "\"\n";
    return text + "picture \"B.PDL\"\n  object \"Fan\"\n    property \"Speed\" type 1 cycle 2 tag \"B/Fan.Speed\"\n";
}

struct LostOutputCase {
    const char* name;
    Output output;
    std::vector<std::string> arguments;
    bool stopsPartWay;  // a change that stops before its end
};

void PrintTo(const LostOutputCase& c, std::ostream* out)
{
    *out << c.name;
}

// What matters is when the program writes. With --list a row goes out as links are set, so the
// lost output is noticed on the way and the run stops. The counts of a plain change come when the
// links are done, so all of them are changed and only the report is lost. "links" changes nothing
// and has no journal.
const LostOutputCase kLostOutputCases[] = {
    {"links_into_a_closed_pipe", Output::ClosedPipe, {"links"}, false},
    {"change_list_into_a_closed_pipe", Output::ClosedPipe, {"change", "--from", "2", "--to", "4", "--list"}, true},
    {"counts_of_a_change_into_a_closed_pipe", Output::ClosedPipe, {"change", "--from", "2", "--to", "4"}, false},
    {"undo_list_into_a_closed_pipe", Output::ClosedPipe, {"undo", "--list"}, true},
};

class LostOutputTest : public BatchTest, public testing::WithParamInterface<LostOutputCase> {};

// Output that cannot be written is a failure that is said; a change stops at
// a link boundary with its journal whole, and undo takes it back.
TEST_P(LostOutputTest, IsSaidAndTheJournalStaysWhole)
{
    const LostOutputCase& c = GetParam();
    MakeProject(ManyLinks(3000));
    const std::string before = Dump();
    std::vector<std::string> arguments = c.arguments;
    if (arguments[0] == "undo") {
        // What is undone: a whole change, journalled.
        ASSERT_EQ(Batch({"change", "--from", "2", "--to", "4", "--journal", Journal("first.csv")}).status, 0);
        // Puts the journal right behind the command: {"undo", "--list"} becomes undo, first.csv,
        // --list.
        arguments.insert(arguments.begin() + 1, Journal("first.csv"));
    }
    const std::string journal = Journal("lost.csv");
    if (arguments[0] != "links") arguments.insert(arguments.end(), {"--journal", journal});
    const Result lost = Batch(arguments, {c.output});
    EXPECT_EQ(lost.status, 1) << lost.err;
    EXPECT_NE(lost.err.find("The output could not be written"), std::string::npos) << lost.err;
    // Listing writes no journal and leaves nothing to undo, so the rest of the test does not
    // apply.
    if (arguments[0] == "links") return;

    const std::string text = ReadFile(journal);
    long records = 0;  // lines that end as a change from 2 to 4 or back does
    for (std::size_t at = 0;
         (at = text.find(arguments[0] == "undo" ? ",4,2\r\n" : ",2,4\r\n", at)) != std::string::npos; ++at)
        ++records;
    if (c.stopsPartWay) {
        // Both bounds are needed. With no record the run would have stopped before it did
        // anything, and with 3001 it would not have stopped part way.
        EXPECT_GT(records, 0) << text;
        EXPECT_LT(records, 3001) << text;
    } else {
        EXPECT_EQ(records, 3001) << text;
    }
    // Whatever it did is undone by its journal.
    const Result undo = Batch({"undo", journal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    // In the undo case, undoing the interrupted undo only leads back to the state after the first
    // change. The first journal then takes the project to its beginning.
    if (arguments[0] == "undo") {
        ASSERT_EQ(Batch({"undo", Journal("first.csv")}).status, 0);
    }
    EXPECT_EQ(Dump(), before);
}

INSTANTIATE_TEST_SUITE_P(Outputs, LostOutputTest, testing::ValuesIn(kLostOutputCases), CaseName);

// With standard output closed, no file opened later takes its place: the
// journal gets no console text and undo takes it.
TEST_F(BatchTest, AClosedStandardOutputIsNoPlaceForTheJournal)
{
    MakeProject(kPlant);
    const std::string before = Dump();
    const std::string journal = Journal("change.csv");
    // No trace file of the stand-in either: the journal is the first file the run opens.
    ClearVariable("ENGSIM_TRACE");
    const Result change = Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}, {Output::Closed});
    // Having no standard output is no failure, in contrast to a pipe without a reader, where the
    // same change ends with status 1.
    EXPECT_EQ(change.status, 0) << change.err;
    // "In all" begins the line of counts. It would be found here if the journal had been opened
    // under the number of the closed descriptor, the lowest one free, and console text had been
    // written to that number.
    EXPECT_EQ(ReadFile(journal).find("In all"), std::string::npos);
    const Result undo = Batch({"undo", journal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Dump(), before);
}

#ifndef _WIN32
TEST_F(BatchTest, LinksIntoAFullDeviceIsAFailure)
{
    MakeProject(kPlant);
    Result result;
    const std::string err = Journal("err.txt");
    // Started directly and not through Batch, which reads its output file back: /dev/full refuses
    // every write with "no space left" but can be read without end.
    result.status = Spawn(LibraryFolder() / "retune-batch", {"links"}, "/dev/full", err, {});
    result.err = ReadFile(err);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("The output could not be written (No space left on device)"), std::string::npos)
        << result.err;
}

// Created only if it is new, in one step: a name that leads elsewhere is no new file.
TEST_F(BatchTest, AJournalNameThatLeadsToAnotherFileIsRefused)
{
    MakeProject(kPlant);
    const std::string target = Journal("elsewhere.csv");
    const std::string journal = Journal("link.csv");
    // The link's target does not exist. An ordinary create would follow the link and make the
    // target; a create that insists on a new file refuses the name because the link itself is
    // there.
    fs::create_symlink(target, journal);
    const Result result = Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("The journal file cannot be created"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(Calls("PDLCSOpenEx").empty());
}

// A journal that cannot be made is removed, and the system's reason is said:
// a file that may be no larger than a few bytes stands for a full disk.
TEST_F(BatchTest, AJournalThatCannotBeMadeIsRemovedWithTheReason)
{
    MakeProject(kPlant);
    const std::string journal = Journal("change.csv");
    const fs::path program = LibraryFolder() / "retune-batch";
    std::vector<std::string> words = {program.string(), "change", "--from",    "500 ms",
                                      "--to",           "2 s",    "--journal", journal};
    std::vector<char*> argv;
    // argv points into the strings of words, which is complete by now. Adding a word after this
    // loop could move the strings and leave the pointers behind.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // 16 bytes, as soft and hard limit alike, so that the program cannot raise it again. The
        // limit is inherited across exec, and since it is set in the child it does not touch the
        // test program.
        const rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Ignoring survives exec. The program's write then comes back with the error "File too
        // large", which the test wants to see in its message.
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the program
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        // Standard error goes into a pipe rather than a file, because the limit on file size would
        // cut off the very message that is checked.
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        execve(argv[0], argv.data(), environ);
        // Reached only when execve fails. _exit leaves the child without running the test
        // program's own cleanup or writing its buffers a second time.
        _exit(127);
    }
    // While the parent keeps this end open, the read loop below would not see the end of the data
    // and would wait forever.
    close(err[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t got; (got = read(err[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(got));
    close(err[0]);
    int status = 0;
    // Waits after reading: a child that fills the pipe would otherwise block on its write while
    // the parent waits for it to end.
    waitpid(pid, &status, 0);
    // A run ended by a signal has no exit code and gives -1 here, which differs from the expected
    // 2.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << said;
    EXPECT_NE(said.find("The journal file cannot be created: " + journal + ": File too large\n"), std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_TRUE(Calls("PDLCSOpenEx").empty());
    // Nothing stands in the way of the next try.
    EXPECT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}).status, 0);
}
#endif

// What undo takes: a journal as editors and spreadsheets leave it, and the
// same project reached another way.
struct TakenJournalCase {
    const char* name;
    // Unlike the refused journals, this piece is a regular expression, and the replacement may use
    // its groups, as "$1" does in the last case.
    const char* from;  // a piece of the journal, replaced by `to`
    const char* to;
    std::vector<std::string> arguments;
};

void PrintTo(const TakenJournalCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each edit leaves the records usable. A missing line end after the closing line, a byte-order
// mark and blank lines must be read past. "/./" spells the same file in another way and needs no
// option, while a project file of another name needs --other-project. The last case turns the
// journal into version 1, which has no line for the program; the group keeps the lines between.
const TakenJournalCase kTakenJournalCases[] = {
    {"last_line_without_its_end", ",ended\r\n$", ",ended", {}},
    {"byte_order_mark", "^retune-batch", "\xEF\xBB\xBFretune-batch", {}},
    {"blank_lines", "new cycle\r\n", "new cycle\r\n\r\n\r\n", {}},
    {"project_by_another_path", "/Plant.mcp\r\n", "/./Plant.mcp\r\n", {}},
    {"copied_project", "/Plant.mcp\r\n", "/Original.mcp\r\n", {"--other-project"}},
    {"of_the_first_version", "journal,2(\r\n[^\r]*)\r\nprogram,retune-batch", "journal,1$1", {}},
};

class TakenJournalTest : public BatchTest, public testing::WithParamInterface<TakenJournalCase> {};

TEST_P(TakenJournalTest, UndoesEveryLink)
{
    const TakenJournalCase& c = GetParam();
    MakeProject(kPlant);
    const std::string before = Dump();
    const std::string journal = Journal("change.csv");
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}).status, 0);
    const std::string text = ReadFile(journal);
    const std::string edited = std::regex_replace(text, std::regex(c.from), c.to);
    // Makes sure that the expression matched. An unedited journal would be undone just as well,
    // and the case would prove nothing.
    ASSERT_NE(edited, text);
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << edited;
    std::vector<std::string> arguments = {"undo", journal};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Result undo = Batch(arguments);
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_NE(undo.out.find("8 links put back"), std::string::npos) << undo.out;
    EXPECT_EQ(Dump(), before);
}

INSTANTIATE_TEST_SUITE_P(Journals, TakenJournalTest, testing::ValuesIn(kTakenJournalCases), CaseName);

TEST_F(BatchTest, EmptyNamesAreJournalledAndUndone)
{
    // One link has an empty object name, property name and tag. In its record these are empty
    // fields between commas, and undo must tell them from missing ones; the second link shows that
    // the rest of the same object is handled as usual.
    MakeProject(R"(
project "Plant.mcp"
picture "A.PDL"
  object ""
    property "" type 1 cycle 2 tag ""
    property "Speed" type 1 cycle 2 tag "A.Speed"
)");
    const std::string before = Dump();
    const std::string journal = Journal("change.csv");
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}).status, 0);
    EXPECT_NE(Dump(), before);
    const Result undo = Batch({"undo", journal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Dump(), before);
}

// An interrupt stops a run at a link boundary with its picture saved, its
// journal whole and its account given; a second one ends it at once.
struct InterruptCase {
    const char* name;
    const char* rule;
    long changed;  // links changed and journalled before the run ended
    bool account;  // the account was given
};

void PrintTo(const InterruptCase& c, std::ostream* out)
{
    *out << c.name;
}

// "@1" lets the first write pass and sends the signal during the second, hence two links. In the
// last case another interrupt comes while the picture is being saved: the journal still has both
// records, but the run ends without its account.
const InterruptCase kInterruptCases[] = {
    {"ctrl_c", "PDLCSSetLink@1+interrupt", 2, true},
    {"terminate", "PDLCSSetLink@1+terminate", 2, true},
    {"second_ctrl_c_while_saving", "PDLCSSetLink@1+interrupt;PDLCSSave+interrupt", 2, false},
};

class InterruptTest : public BatchTest, public testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptTest, StopsAtALinkBoundaryAndUndoTakesItBack)
{
    const InterruptCase& c = GetParam();
#ifdef _WIN32
    if (std::string(c.name) == "terminate")
        GTEST_SKIP() << "under Wine, Ctrl+Break sent to the program's console does not reach it (not yet found why)";
#endif
    MakeProject(kPlant);
    const std::string before = Dump();
    const std::string journal = Journal("change.csv");
    FailCalls(c.rule);
    // The second value asks for a console of the run's own, so that on Windows the Ctrl+C reaches
    // this run and not the test program.
    const Result stopped =
        Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}, {Output::File, true});
    FailCalls("");
    // 130 is 128 + 2, the form in which a shell reports SIGINT. It is expected here for the
    // terminate case as well.
    EXPECT_EQ(stopped.status, 130) << stopped.err;
    const std::string text = ReadFile(journal);
    long records = 0;
    for (std::size_t at = 0; (at = text.find(",2,4\r\n", at)) != std::string::npos; ++at) ++records;
    EXPECT_EQ(records, c.changed) << text;
    // The interrupt came during the last write, which was made: the run stops after a link, not inside one.
    EXPECT_EQ(Calls("PDLCSSetLink").size(), static_cast<std::size_t>(c.changed));
    if (c.account) {
        EXPECT_EQ(stopped.out,
                  "A.PDL: 2 links changed\nIn all: 2 links changed in 1 of 3 pictures before it stopped.\n");
        EXPECT_NE(stopped.err.find("\"change\" was interrupted and stopped at a safe point"), std::string::npos)
            << stopped.err;
        EXPECT_EQ(Calls("PDLCSSave").size(), 1u);  // the picture it was in, and no other
        EXPECT_EQ(Calls("PDLCSOpenEx").size(), 1u);
    }
    // Also holds when the run was ended while saving: whether or not the two new cycles reached
    // the file, undo ends at the state before and with status 0.
    const Result undo = Batch({"undo", journal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Dump(), before);
}

INSTANTIATE_TEST_SUITE_P(Interrupts, InterruptTest, testing::ValuesIn(kInterruptCases), CaseName);

// A choice that matches nothing is said, with the names that differ from it
// only in letter case, and is no success.
struct MissedChoiceCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* said;
};

void PrintTo(const MissedChoiceCase& c, std::ostream* out)
{
    *out << c.name;
}

// The message gives the range that was searched, the chosen pictures or one object in them, and
// offers a name that differs only in letter case. For "Flow" of "Fan" there is no such hint,
// although another object has that property.
const MissedChoiceCase kMissedChoiceCases[] = {
    {"object", {"links", "--object", "Nope"}, "No object of the chosen pictures is named \"Nope\"."},
    {"object_in_other_case",
     {"change", "--from", "2", "--to", "4", "--object", "pump"},
     "No object of the chosen pictures is named \"pump\"; letter case counts, and there is \"Pump\"."},
    {"property_in_other_case",
     {"links", "--property", "level"},
     "No property of the chosen pictures is named \"level\"; letter case counts, and there is \"Level\"."},
    {"property_of_the_object",
     {"links", "--object", "Fan", "--property", "Flow"},
     "No property of that object of the chosen pictures is named \"Flow\"."},
    {"picture", {"change", "--from", "2", "--to", "4", "--picture", "Z*"}, "No picture of the project matches \"Z*\"."},
};

class MissedChoiceTest : public BatchTest, public testing::WithParamInterface<MissedChoiceCase> {};

TEST_P(MissedChoiceTest, IsSaidAndGivesStatusOne)
{
    const MissedChoiceCase& c = GetParam();
    MakeProject(kPlant);
    const std::string before = Dump();
    const Result result = Batch(c.arguments);
    // Status 1 for both "links" and "change": the options are well formed, so this is no usage
    // error, but a script must be able to see that nothing was met.
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_EQ(Dump(), before);
}

INSTANTIATE_TEST_SUITE_P(Choices, MissedChoiceTest, testing::ValuesIn(kMissedChoiceCases), CaseName);

TEST_F(BatchTest, OnlyPicturesInWhichSomethingChangedAreSaved)
{
    MakeProject(kPlant);
    // C.PDL has no link to change: that it cannot be saved is no failure.
    FailCalls("PDLCSSave:C.PDL");
    const Result change = Batch({"change", "--from", "500 ms", "--to", "2 s"});
    EXPECT_EQ(change.status, 0) << change.err;
    EXPECT_EQ(Calls("PDLCSSave"),
              (std::vector<std::string>{"PDLCSSave(P, \"A.PDL\", err)", "PDLCSSave(P, \"B.PDL\", err)"}));
    // Saving depends on a change, closing does not: C.PDL was opened too and has to be closed.
    EXPECT_EQ(Calls("PDLCSClose").size(), 3u);
}

TEST_F(BatchTest, RepeatedFailuresOfACallInAPictureAreOneLineWithACount)
{
    MakeProject(kPlant);
    FailCalls("PDLCSSetLink:B.PDL");
    const Result result = Batch({"change", "--from", "500 ms", "--to", "2 s"});
    EXPECT_EQ(result.status, 1);
    const std::vector<std::string> lines = Diagnostics(result.err);
    // Five links of B.PDL fail in the same call. The first failure is given in full and the other
    // four as one line with a count, 1 + 4 = 5, while the account further down still counts all
    // five links.
    ASSERT_EQ(lines.size(), 2u) << result.err;
    EXPECT_EQ(lines[0].rfind("Error in PDLCSSetLink: E1= 0x0000fa11 ; E2= 0x00000000 ; injected failure in "
                             "PDLCSSetLink: picture \"B.PDL\"",
                             0),
              0u)
        << lines[0];
    EXPECT_EQ(lines[1], "Error in PDLCSSetLink: 4 more times in the picture B.PDL");
    EXPECT_NE(result.err.find("Links that could not be read or written: 5\n"), std::string::npos) << result.err;
}

TEST_F(BatchTest, TheAccountOfLinksAndOfADryRunSpeaksOfWhatTheyDo)
{
    MakeProject(kPlant);
    FailCalls("PDLCSGetLink:A.PDL:Motor:Torque");
    const Result links = Batch({"links"});
    EXPECT_EQ(links.status, 1);
    // "links" writes nothing, so its account must not speak of links that could not be written, of
    // links changed, or of cycles that links keep.
    EXPECT_NE(links.err.find("Links that could not be read: 1\n"), std::string::npos) << links.err;
    EXPECT_EQ(links.err.find("Links changed"), std::string::npos) << links.err;
    EXPECT_EQ(links.err.find("keep the cycle they had"), std::string::npos) << links.err;
    const Result dry = Batch({"change", "--from", "500 ms", "--to", "2 s", "--dry-run"});
    EXPECT_EQ(dry.status, 1);
    // Eight links are at 500 ms, and the one of "Torque" cannot be read, which leaves seven.
    EXPECT_NE(dry.err.find("Links that would change: 7\n"), std::string::npos) << dry.err;
}

TEST_F(BatchTest, EveryCycleTextOfTheCsvIsTakenBack)
{
    MakeProject(R"(
project "Plant.mcp"
picture "A.PDL"
  object "Pump"
    property "Speed" type 1 cycle 0 tag "A.Speed"
    property "Flow" type 1 cycle 235 tag "A.Flow"
)");
    const Rows rows = CsvRows(Batch({"links"}).out);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // Column 6 is the cycle's text. Given back as --cycle it must choose exactly the link it
        // came from, also for codes 0 and 235, whose texts are words and not a time.
        const Result again = Batch({"links", "--cycle", rows[i][6]});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(Addresses(CsvRows(again.out)), (std::vector<std::string>{"A.PDL/Pump/" + rows[i][2]}));
    }
}

TEST_F(BatchTest, SeveralOpenProjectsAreChosenAmongWithProject)
{
    const std::string other = MakeProject(kPlant, "Other");
    const std::string plant = MakeProject(kPlant, "Plant");
    // The list replaces the single project that MakeProject set. The project made last stays the
    // one that Dump reads, so the check for a change further down is about "Plant".
    SetVariable("ENGSIM_PROJECTS", other + kListSeparator + plant);
    const std::string before = Dump();

    const Result unchosen = Batch({"links"});
    EXPECT_EQ(unchosen.status, 2);
    EXPECT_NE(
        unchosen.err.find("Several projects are open in the engineering system; choose one with --project FILE:\n  " +
                          other + "\n  " + plant + "\n"),
        std::string::npos)
        << unchosen.err;

    // The same file, written another way.
    const std::string another = (fs::path(plant).parent_path() / "." / "Plant.mcp").string();
    // The project is recognised although its path is spelt with an extra "."; the line on standard
    // error then names it as the engineering system does, not as the option did.
    const Result chosen = Batch({"change", "--from", "500 ms", "--to", "2 s", "--project", another});
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(chosen.err.rfind("Project: " + plant, 0), 0u) << chosen.err;
    EXPECT_NE(Dump(), before);

    const Result notOpen = Batch({"links", "--project", Journal("Closed.mcp")});
    EXPECT_EQ(notOpen.status, 2);
    EXPECT_NE(notOpen.err.find("is not open in the engineering system"), std::string::npos) << notOpen.err;
}

TEST_F(BatchTest, ARunOnAProjectThatAnotherRunChangesIsRefused)
{
    MakeProject(kPlant);
    const std::string before = Dump();
    BOOL taken = FALSE;
    // What a change running in another process holds.
    void* lock = LockRunFile(m_projectFile.c_str(), TRUE, &taken);
    // A null lock would mean that the test itself did not get the project, and the refusals below
    // would have another cause.
    ASSERT_NE(lock, nullptr);
    const Result change = Batch({"change", "--from", "500 ms", "--to", "2 s"});
    EXPECT_EQ(change.status, 2);
    EXPECT_NE(change.err.find("Another run of retune-batch is working on this project"), std::string::npos)
        << change.err;
    const Result links = Batch({"links"});
    EXPECT_EQ(links.status, 2);
    // The two refusals are worded differently: a change is told that another run is working on the
    // project, a reading run that another is changing it. Only the exclusive lock keeps out
    // readers.
    EXPECT_NE(links.err.find("Another run of retune-batch is changing this project"), std::string::npos) << links.err;
    EXPECT_EQ(Dump(), before);
    // The lock must be given back before the next run, which shows that nothing else was in the
    // way.
    UnlockRunFile(lock);
    EXPECT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s"}).status, 0);

    // Runs that only read share the project.
    lock = LockRunFile(m_projectFile.c_str(), FALSE, &taken);
    EXPECT_EQ(Batch({"links"}).status, 0);
    EXPECT_EQ(Batch({"change", "--from", "2 s", "--to", "1 s", "--dry-run"}).status, 0);
    // A real change needs the project for itself and is refused while a reader holds it. The dry
    // run before it passes, since it counts as a reader.
    EXPECT_EQ(Batch({"change", "--from", "2 s", "--to", "1 s"}).status, 2);
    UnlockRunFile(lock);
}

// ---------------------------------------------------------------------------
// doctor: what it finds, and that it changes nothing.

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
    // Selects the copy of the program that ProgramWithoutSaveAs sets up. Both copies find a
    // dmclient.dll beside them; only the pdlcsapi.dll differs.
    bool withoutSaveAs;  // the program beside dmclient.dll and nosaveas/pdlcsapi.dll
    int status;
    std::vector<std::string> said;  // on the screen, in this order
};

void PrintTo(const DoctorCase& c, std::ostream* out)
{
    *out << c.name;
}

// The counts follow from the projects. kOddPlant has three objects, one of them without a name,
// and six properties; "Left" has no link, which leaves five links, and "Color" of type 9 is no tag
// link, which leaves four. 3 + 13 = 16 entry points, or 15 when PDLCSSaveAs is missing. Status 0
// goes with "can work", 1 with "cannot work with this project yet", 2 with "cannot work here".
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
      // The first in the order of the dialog's lists, which the census walks.
      "Cycle 77, unknown: 2 links, 2 tag links among them, the first at picture \"B.PDL\", object \"Pump\", property "
      "\"Flow\"",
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
        // This project is not written by MakeProject, so the path and the variable that names the
        // open projects have to be set here. The other helpers of the fixture work from
        // m_projectFile.
        m_projectFile = m_folder + "/demo/Demo.mcp";
        SetVariable("ENGSIM_PROJECTS", m_projectFile);
    }
    // retune-batch in a folder of its own beside dmclient.dll and the pdlcsapi.dll without PDLCSSaveAs.
    fs::path ProgramWithoutSaveAs()
    {
        // A folder of its own, because the program takes the libraries that lie beside it. Only in
        // this way does it meet the other pdlcsapi.dll without disturbing the one that the other
        // tests use.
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
    // Each text is looked for behind the one before it, so the order on the screen is checked too.
    // When one is missing, the place stays where it was, and the texts after it are still checked
    // on their own.
    std::size_t at = 0;
    for (const std::string& said : c.said) {
        const std::size_t found = result.out.find(said, at);
        EXPECT_NE(found, std::string::npos) << "not said after offset " << at << ": " << said << "\n" << result.out;
        if (found != std::string::npos) at = found + said.size();
    }
    // The verdict is the last line; the report file holds every line of the screen and more.
    EXPECT_EQ(result.out.find('\n', result.out.rfind('\n', result.out.size() - 2) + 1), result.out.size() - 1);
    // The report is brought to plain line feeds so that each line of the screen can be looked for
    // with its end. With the line end included, a line that is only the beginning of a longer one
    // does not count.
    const std::string whole = std::regex_replace(ReadFile(report), std::regex("\r\n"), "\n");
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) EXPECT_NE(whole.find(line + "\n"), std::string::npos) << line;
    EXPECT_GT(whole.size(), result.out.size());

    // Nothing changed: the files byte for byte, no write called, every picture opened closed.
    EXPECT_EQ(PictureFiles(), files);
    for (const char* write : {"PDLCSSetLink", "PDLCSSave", "PDLCSSaveAs", "PDLCSSetPropertyEx"})
        EXPECT_TRUE(Calls(write).empty()) << write;
    // The opening call has one more argument than the closing one. After both are cut down to
    // connection and picture, the lists must be equal, which means the same pictures in the same
    // order, each closed as often as it was opened.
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
        // The line after the library's name gives size and date of the file. Only " bytes, written
        // 20", the beginning of the year, is fixed; the search is limited to that one line so that
        // another library's line cannot satisfy it.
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
            // A name with "/" is a picture in a subfolder, which doctor does not count. Its
            // objects and properties are left out through the same flag.
            ofTheProject = line.find('/') == std::string::npos;  // not in a subfolder
            pictures += ofTheProject;
        } else if (line.rfind("folder ", 0) == 0 || line.rfind("file ", 0) == 0) {
            ofTheProject = false;
        } else if (ofTheProject && line.rfind("object \"", 0) == 0) {
            ++objects;
        } else if (ofTheProject && line.rfind("property \"", 0) == 0) {
            ++properties;
            std::smatch type;
            // A property without a link has no "type" behind its name and counts as a property
            // only. The quote at the start of the pattern ties the match to the end of the name.
            if (std::regex_search(line, type, std::regex(R"(" type (-?\d+) cycle)"))) {
                ++links;
                tagLinks += type[1] == "1" || type[1] == "2";
            }
        }
    }
    // Fixes the number from outside: if the dump were misread and every count came out as 0, the
    // comparison with the report should not be the only thing that notices.
    EXPECT_EQ(pictures, 8);
    const std::string counts = std::to_string(pictures) + " pictures: " + std::to_string(pictures) + " opened, " +
                               std::to_string(pictures) + " listed, " + std::to_string(pictures) + " read\n  " +
                               std::to_string(objects) + " objects, " + std::to_string(properties) + " properties, " +
                               std::to_string(links) + " links (" + std::to_string(tagLinks) + " of them tag links)";
    EXPECT_NE(result.out.find(counts), std::string::npos) << counts << "\n" << result.out;
}

TEST_F(BatchTest, DoctorTakesOnlyItsOwnOptions)
{
    MakeProject(kPlant);
    Result result = Batch({"doctor", "--picture", "B.PDL"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("\"doctor\" takes no option --picture"), std::string::npos) << result.err;
    result = Batch({"doctor", "--report", (fs::path(m_folder) / "missing" / "report.txt").string()});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("the report cannot be written"), std::string::npos) << result.err;
    // Both refusals come before the connection, so neither a foreign option nor a report that
    // cannot be written costs a run on the project.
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
    // AsMade means that the target is already there from MakeProject and is left alone; only Text
    // uses the field below.
    Before before;
    std::string text;  // Before::Text: the file's bytes
    int status;
    const char* said;  // on standard error, after the target's path
};

void PrintTo(const ReportTargetCase& c, std::ostream* out)
{
    *out << c.name;
}

// What makes a file an earlier report is its first line, here followed by other content. This
// constant must stay above the table that uses it, since objects at this level are set up in the
// order in which they are defined.
const std::string kEarlierReport = std::string(doctor::kReportFirstLine) + "\nRetune: an earlier run\n";
const char* const kNotAReport =
    ": the file exists and is no report of retune-batch doctor, the only files doctor replaces; it is left as it is. "
    "Give the path of a new file outside the project's folder, or of an earlier report.";
const char* const kInTheProject = ": it lies inside the project's folder ";

// Two rules are tried against each other. An existing file is replaced only if it begins as a
// report does; one that merely quotes a report further down is left. The project's folder is
// closed to reports even where an earlier one lies there, and ".." on the way does not hide it.
// Both kinds of line end are accepted in the earlier report.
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
            // Relative names with "/" on both systems, so that they can be compared with the
            // targets of the table.
            const std::string name = fs::relative(entry.path(), m_folder).generic_string();
            // The trace and the outputs of the runs grow with each call of Batch, whatever doctor
            // does, and would make the two listings differ.
            if (name == "trace.log" || std::regex_match(name, std::regex("(out|err)[0-9]+\\.txt"))) continue;
            files[name] = entry.is_directory() ? std::string("(folder)") : ReadFile(entry.path());
        }
        return files;
    }
};

TEST_P(ReportTargetTest, WritesOnlyANewFileOrAnEarlierReport)
{
    const ReportTargetCase& c = GetParam();
    MakeProject(kPlant);
    // Made before the first listing, so that it counts as part of what was there. The cases with
    // "elsewhere" need it to exist, the one with ".." included.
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
    // Cuts the last line out of the screen output: the search from size - 2 skips the final line
    // end and finds the one before it. This line, the verdict, must be in the report too.
    EXPECT_NE(report.find(result.out.substr(result.out.rfind('\n', result.out.size() - 2) + 1)), std::string::npos)
        << "the verdict is missing\n"
        << report;
    // The target is taken out of both listings, since an earlier report is in the first as well.
    // What remains must be equal to the byte, so nothing was left beside the report.
    after.erase(written);
    std::map<std::string, std::string> rest = before;
    rest.erase(written);
    EXPECT_EQ(after, rest);
}

INSTANTIATE_TEST_SUITE_P(Targets, ReportTargetTest, testing::ValuesIn(kReportTargetCases), CaseName);

TEST_F(DoctorTest, NamesAProjectPathThatTheCodePageCannotWrite)
{
    if (TextCodePage() == 0) GTEST_SKIP() << "names are bytes without a code page here: every path has its form";
    MakeProject(kPlant);
    const std::u8string pump = u8"\u041D\u0430\u0441\u043E\u0441";
    std::string inCodePage;
    // On a system whose code page has Cyrillic letters the path can be written after all, and
    // there is nothing to test.
    if (TextInCodePage(std::string(pump.begin(), pump.end()), kUtf8CodePage, TextCodePage(), &inCodePage))
        GTEST_SKIP() << "the system's code page " << TextCodePage() << " writes these characters";
    const fs::path folder = fs::path(m_folder) / fs::path(pump);
    // The folder is renamed after the project was made in it, because the helpers that make a
    // project work with narrow text.
    fs::rename(fs::path(m_projectFile).parent_path(), folder);
#ifdef _WIN32
    // Set through the wide function: the narrow one would first turn the path into the code page,
    // and that is just what this path has no form in.
    _wputenv_s(L"ENGSIM_PROJECTS", (folder / "Plant.mcp").wstring().c_str());
#endif
    const Result result = Batch({"doctor"});
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("the project's path has characters that the system's ANSI code page cannot write"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("Move or rename the project's folder"), std::string::npos) << result.out;
    // The narrow form of the path leads nowhere, so a plain look would find no pictures folder.
    // The message must give the real cause instead of this consequence.
    EXPECT_EQ(result.out.find("pictures folder is missing"), std::string::npos) << result.out;
}

// ---------------------------------------------------------------------------
// summary

// Every kind of cycle for tag links, links that are no tag links, codes that
// Retune has no text for, and properties without a link.
const char* const kRates = R"(
project "Rates.mcp"
picture "R.PDL"
  object "O"
    property "fast" type 1 cycle 1 tag "T.fast"
    property "slow" type 2 cycle 10 tag "T.slow"
    property "upon" type 1 cycle 0 tag "T.upon"
    property "user" type 2 cycle 11 tag "T.user"
    property "window" type 1 cycle 235 tag "T.window"
    property "picture" type 1 cycle 255 tag "T.picture"
    property "odd" type 1 cycle 99 tag "T.odd"
    property "dialog4" type 4 cycle 1 tag "D4"
    property "dialog6" type 6 cycle 1 tag "D6"
    property "script" type 3 cycle 1 tag ""
    property "none" type 0 cycle 0 tag ""
    property "bare"
picture "S.PDL"
  object "Q"
    property "fast" type 2 cycle 1 tag "S.fast"
)";

TEST_F(BatchTest, SummaryCountsApartWhatHasNoFixedRateAndChangesNothing)
{
    MakeProject(kRates);
    const std::map<std::string, std::string> files = PictureFiles();
    const Result table = Batch({"summary"});
    // Only tag links with a fixed period have a rate; the others are counted with the column left
    // empty, and cycles with an unknown code are listed as N/A, not dropped. R.PDL has ten links:
    // the property with type 0, cycle 0 and no tag counts as having none, as does "bare". Its rate
    // with the one link of S.PDL gives 4.000278 + 4 = 8.000278.
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.err, ProjectLine());
    // 250 ms asks 4 reads a second, 1 h one an hour: 4 + 1/3600.
    EXPECT_EQ(table.out, "picture       cycle          link type           links  reads per second\n"
                         "R.PDL         When changed   Direct tag              1\n"
                         "R.PDL         250 ms         Direct tag              1                 4\n"
                         "R.PDL         250 ms         C action                1\n"
                         "R.PDL         250 ms         Dynamic dialog (4)      1\n"
                         "R.PDL         250 ms         Dynamic dialog (6)      1\n"
                         "R.PDL         1 h            Indirect tag            1          0.000278\n"
                         "R.PDL         User cycle 1   Indirect tag            1\n"
                         "R.PDL         Window cycle   Direct tag              1\n"
                         "R.PDL         Picture cycle  Direct tag              1\n"
                         "R.PDL         N/A (99)       Direct tag              1\n"
                         "R.PDL         all                                   10          4.000278\n"
                         "S.PDL         250 ms         Indirect tag            1                 4\n"
                         "S.PDL         all                                    1                 4\n"
                         "all pictures  When changed   Direct tag              1\n"
                         "all pictures  250 ms         Direct tag              1                 4\n"
                         "all pictures  250 ms         Indirect tag            1                 4\n"
                         "all pictures  250 ms         C action                1\n"
                         "all pictures  250 ms         Dynamic dialog (4)      1\n"
                         "all pictures  250 ms         Dynamic dialog (6)      1\n"
                         "all pictures  1 h            Indirect tag            1          0.000278\n"
                         "all pictures  User cycle 1   Indirect tag            1\n"
                         "all pictures  Window cycle   Direct tag              1\n"
                         "all pictures  Picture cycle  Direct tag              1\n"
                         "all pictures  N/A (99)       Direct tag              1\n"
                         "all pictures  all                                   11          8.000278\n");

    const Result csv = Batch({"summary", "--csv", "--picture", "s*"});
    // The pattern takes S.PDL alone. In the CSV a total has empty cycle and type fields, and rows
    // over all chosen pictures have an empty picture field; the last test of this section reads
    // the file by these marks.
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, "picture,cycle,cycle text,link type,link type text,links,reads per second\r\n"
                       "S.PDL,1,250 ms,2,Indirect tag,1,4\r\n"
                       "S.PDL,,,,,1,4\r\n"
                       ",1,250 ms,2,Indirect tag,1,4\r\n"
                       ",,,,,1,4\r\n");

    // Read only: nothing written, every picture opened closed again.
    EXPECT_EQ(PictureFiles(), files);
    EXPECT_TRUE(Calls("PDLCSSetLink").empty());
    EXPECT_TRUE(Calls("PDLCSSave").empty());
    EXPECT_EQ(Calls("PDLCSOpenEx").size(), Calls("PDLCSClose").size());

    // Five links of R.PDL... only one of those at 250 ms is a tag link, so one would change: its 4
    // reads a second become 2, and the link at 1 h keeps its 0.000278.
    const Result dry = Batch({"change", "--from", "250 ms", "--to", "500 ms", "--dry-run", "--picture", "R.PDL"});
    EXPECT_EQ(dry.out, "R.PDL: 1 link would change, tag reads per second from 4.000278 to 2.000278\n"
                       "In all: 1 link would change in 1 of 1 pictures.\n");
}

struct SummaryCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* pictures;  // the pictures counted, as a pattern of the dump's names
};

void PrintTo(const SummaryCase& c, std::ostream* out)
{
    *out << c.name;
}

// The second column of choices must name the same pictures as the patterns do: "picture0002.pdl"
// and "*3.PDL" together are Picture0002 and Picture0003. The expression is applied to the dump,
// where letter case counts.
const SummaryCase kSummaryCases[] = {
    {"project", {}, "Picture\\d+\\.PDL"},
    {"two_patterns", {"--picture", "picture0002.pdl", "--picture", "*3.PDL"}, "Picture000[23]\\.PDL"},
};

class SummaryTest : public BatchTest, public testing::WithParamInterface<SummaryCase> {};

// The counts and rates of a generated project against those made here from
// the stand-in's own dump of it.
TEST_P(SummaryTest, CountsAsTheDumpOfAGeneratedProject)
{
    const SummaryCase& c = GetParam();
    engsim::GenerateOptions generate;
    generate.pictures = 4;
    generate.objects = 12;
    generate.properties = 9;
    // A fixed seed, so that each run of the test meets the same project.
    generate.seed = 11;
    std::string error;
    ASSERT_TRUE(engsim::GenerateProject(m_folder + "/generated", generate, &error)) << error;
    m_projectFile = m_folder + "/generated/Generated.mcp";
    SetVariable("ENGSIM_PROJECTS", m_projectFile);

    // picture, cycle, link type -> links; picture -> reads per hour.
    const std::map<int, long> readsPerHour = {{1, 14400}, {2, 7200}, {3, 3600}, {4, 1800}, {5, 720},
                                              {6, 360},   {7, 60},   {8, 12},   {9, 6},    {10, 1}};
    // Keys are written as "picture,cycle,type", and with an empty picture for the sum over all.
    // The reads are kept per hour because every fixed cycle gives a whole number there, from 14400
    // for 250 ms to 1 for an hour, so the sums are exact until the one division at the end.
    std::map<std::string, long> expected;
    std::map<std::string, long> expectedReads;
    std::string picture;
    std::istringstream dump(Dump());
    const std::regex counted(c.pictures);
    for (std::string line; std::getline(dump, line);) {
        std::smatch match;
        if (std::regex_search(line, match, std::regex("^picture \"(.*)\"$"))) {
            // A picture outside the choice empties the name, and its properties are then passed
            // over until the next picture begins.
            picture = std::regex_match(match[1].str(), counted) ? match[1].str() : "";
        } else if (!picture.empty() &&
                   std::regex_search(line, match,
                                     std::regex(R"re(^ +property ".*" type (\d+) cycle (\d+) tag "(.*)"$)re"))) {
            const int type = std::stoi(match[1]);
            const int cycle = std::stoi(match[2]);
            // Type 0 with cycle 0 and no tag is how the dump shows a property without a link, and
            // summary does not count it either.
            if (type == 0 && cycle == 0 && match[3].str().empty()) continue;
            // Each link is entered twice, for its picture and under the empty name for all
            // pictures, as the CSV has both kinds of rows.
            for (const std::string& where : {picture, std::string()}) {
                ++expected[where + "," + match[2].str() + "," + match[1].str()];
                if ((type == 1 || type == 2) && readsPerHour.count(cycle))
                    expectedReads[where] += readsPerHour.at(cycle);
            }
        }
    }
    ASSERT_FALSE(expected.empty());

    std::vector<std::string> arguments = {"summary", "--csv"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Result result = Batch(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    std::map<std::string, long> counts;
    std::map<std::string, long> totals;
    std::map<std::string, std::string> rates;
    const Rows rows = CsvRows(result.out);
    ASSERT_FALSE(rows.empty());
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string>& row = rows[i];
        ASSERT_EQ(row.size(), 7u);
        // A row without a cycle is a total. It goes into its own maps, since its key would
        // otherwise stand among the single counts and the comparison with expected would fail.
        if (row[1].empty()) {
            totals[row[0]] = std::stol(row[5]);
            rates[row[0]] = row[6];
        } else {
            counts[row[0] + "," + row[1] + "," + row[3]] = std::stol(row[5]);
        }
    }
    EXPECT_EQ(counts, expected);
    for (const auto& [where, reads] : expectedReads) {
        char rate[32];
        // Six decimals with the zeros at the end taken off, as the program prints rates: 14401
        // reads an hour give 4.000278, and 14400 give "4.000000", then "4." and at last "4".
        std::snprintf(rate, sizeof rate, "%.6f", static_cast<double>(reads) / 3600);
        std::string shown = rate;
        shown.erase(shown.find_last_not_of('0') + 1);
        if (shown.back() == '.') shown.pop_back();
        EXPECT_EQ(rates[where], shown) << where;
        long links = 0;
        // Adds up the counts whose key begins with this picture. For the sum over all, where is
        // empty and the key begins with a comma, which no key of a single picture does. Asking for
        // exactly two commas keeps the three-part form.
        for (const auto& [key, count] : expected)
            if (key.rfind(where + ",", 0) == 0 && std::count(key.begin(), key.end(), ',') == 2) links += count;
        EXPECT_EQ(totals[where], links) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, SummaryTest, testing::ValuesIn(kSummaryCases), CaseName);

// ---------------------------------------------------------------------------
// apply

namespace {

// A text of the system's code page in UTF-8, as a spreadsheet saves it.
std::string Utf8(const std::string& text)
{
    std::string converted;
    EXPECT_TRUE(TextInCodePage(text, TextCodePage(), kUtf8CodePage, &converted)) << text;
    return converted;
}

// How a spreadsheet may save the links CSV.
struct SheetForm {
    const char* name;
    char separator = ',';
    bool bom = false;  // a UTF-8 byte-order mark, the names then in UTF-8
    const char* lineEnd = "\r\n";
    bool quoteAll = false;       // every field quoted
    bool extraColumns = false;   // a column before and after those of links
    bool trailingCells = false;  // empty cells after the last
    bool codes = false;          // cycles as codes rather than texts
};

// Quotes a field when it must be or when the form quotes everything, and doubles the quotes
// inside. Which fields need it depends on the separator: "a; b, c" does in either form, a name
// with only a comma does not in a file with semicolons.
std::string SheetField(const std::string& text, const SheetForm& form)
{
    if (!form.quoteAll && text.find_first_of(std::string("\"\r\n") + form.separator) == std::string::npos) return text;
    return "\"" + std::regex_replace(text, std::regex("\""), "\"\"") + "\"";
}

// The file, and the line on which each data row begins.
struct Sheet {
    std::string text;
    std::vector<long> lines;
};

// The rows of links with a column "new cycle" filled by `newCycle` (empty: left).
Sheet MakeSheet(const Rows& links, const SheetForm& form,
                const std::function<std::string(const std::vector<std::string>&)>& newCycle)
{
    Sheet sheet;
    sheet.text = form.bom ? "\xEF\xBB\xBF" : "";
    long line = 1;
    for (std::size_t i = 0; i < links.size(); ++i) {
        std::vector<std::string> fields = links[i];
        if (i > 0) {
            sheet.lines.push_back(line);
            // Only the columns that carry names are converted: picture, object, property and tag
            // name. The header and the texts of the program are plain ASCII and need no change.
            if (form.bom)
                for (const std::size_t name : {0u, 1u, 2u, 7u}) fields[name] = Utf8(fields[name]);
            if (!form.codes) fields[5] = fields[6];  // the cycle as its text
        }
        // The choice is made from the row as links wrote it, with the cycle as a code and the
        // names in the system's code page, whatever the form has done to the copy in the meantime.
        fields.push_back(i == 0 ? "new cycle" : newCycle(links[i]));
        // The column in front moves all the others by one, so it may be added only after the
        // changes above, which go by position. apply must therefore find its columns by their
        // names.
        if (form.extraColumns) {
            fields.insert(fields.begin(), i == 0 ? "checked" : "yes");
            fields.push_back(i == 0 ? "note" : "a; b, c");
        }
        if (form.trailingCells) fields.insert(fields.end(), 3, "");
        std::string record;
        for (std::size_t f = 0; f < fields.size(); ++f)
            record += (f > 0 ? std::string(1, form.separator) : "") + SheetField(fields[f], form);
        // A line feed inside a quoted name makes the record longer than one line, and the line end
        // itself adds one.
        line += static_cast<long>(std::count(record.begin(), record.end(), '\n')) + 1;
        sheet.text += record + form.lineEnd;
    }
    return sheet;
}

void WriteText(const std::string& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

// picture/object/property -> cycle code, of a links CSV.
std::map<std::string, std::string> CyclesOf(const Rows& rows)
{
    std::map<std::string, std::string> cycles;
    for (std::size_t i = 1; i < rows.size(); ++i) cycles[rows[i][0] + "/" + rows[i][1] + "/" + rows[i][2]] = rows[i][5];
    return cycles;
}

// The values are given in the order of the struct. Between them the forms cover both separators,
// both line ends, with and without a byte-order mark, and cycles as text and as code. Every
// combination is not tried.
const SheetForm kSheetForms[] = {
    {"semicolon_bom_crlf", ';', true},
    {"comma_lf", ',', false, "\n"},
    {"quoted_extra_columns_trailing_cells", ';', false, "\r\n", true, true, true},
    {"codes_bom_lf", ',', true, "\n", false, false, false, true},
};

void PrintTo(const SheetForm& form, std::ostream* out)
{
    *out << form.name;
}

class ApplyTest : public BatchTest, public testing::WithParamInterface<SheetForm> {};

}  // namespace

// Every 500 ms tag link to 2 s but one left empty, as a spreadsheet saves it;
// one link has changed since the list was taken: it is left and reported,
// the rest are set, and the journal puts them back.
TEST_P(ApplyTest, SetsTheRowsStillAsListedAndLeavesTheOther)
{
    const SheetForm& form = GetParam();
    MakeProject(kPlant);
    const Rows links = CsvRows(Batch({"links"}).out);
    // The header and nine tag links; "Color" is not listed without --all-links.
    ASSERT_EQ(links.size(), 10u);
    const Sheet sheet = MakeSheet(links, form, [&](const std::vector<std::string>& row) {
        // Leaves the new cycle empty for "Level", which is not at 500 ms, and for "Torque". These
        // are the two rows without a new cycle in the counts below.
        if (row[5] != "2" || row[2] == "Torque") return std::string();
        return std::string(form.codes ? "4" : "2 s");
    });
    const std::string file = Journal("sheet.csv");
    WriteText(file, sheet.text);
    // Made after the sheet was written, so the row of "Fan" still says 500 ms while the link is at
    // 1 s. This run keeps a journal, too; "undo --last" at the end must take that of apply, the
    // newer one, and not this.
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "1 s", "--picture", "B.PDL", "--object", "Fan"}).status, 0);
    const std::string before = Dump();
    std::map<std::string, std::string> expected = CyclesOf(CsvRows(Batch({"links"}).out));
    long changedSince = 0;
    for (std::size_t i = 1; i < links.size(); ++i) {
        const std::string address = links[i][0] + "/" + links[i][1] + "/" + links[i][2];
        // lines has no entry for the header, hence i - 1.
        if (address == "B.PDL/Fan/Speed") changedSince = sheet.lines[i - 1];
        // Of the eight links at 500 ms, "Fan" and "Torque" drop out. Six remain, two in A.PDL and
        // four in B.PDL, as the counts further down say.
        if (links[i][5] == "2" && address != "B.PDL/Fan/Speed" && links[i][2] != "Torque") expected[address] = "4";
    }
    const std::string said = "Left as it is (line " + std::to_string(changedSince) +
                             "): picture \"B.PDL\", object \"Fan\", property \"Speed\": now Indirect tag, 1 s; the "
                             "file says 500 ms.\n";

    // The preview writes nothing and says the same.
    const std::map<std::string, std::string> files = PictureFiles();
    ClearTrace();
    const Result dry = Batch({"apply", file, "--dry-run"});
    // Status 1 already in the preview, because one row would be left as it is.
    EXPECT_EQ(dry.status, 1) << dry.err;
    // Without a mark the file is no UTF-8: the demo's names are Latin-1.
    const ApplyFileText taken = form.bom ? ApplyFileText::kUtf8Mark : ApplyFileText::kCodePage;
    EXPECT_EQ(dry.err, ApplyFileTextLine(taken, TextCodePage()) + "\n" + ProjectLine() + said);
    EXPECT_EQ(PictureFiles(), files);
    EXPECT_TRUE(Calls("PDLCSSetLink").empty());

    // Journalled by default, as a change is.
    ClearTrace();
    const Result applied = Batch({"apply", file});
    EXPECT_EQ(applied.status, 1) << applied.err;
    std::string err = applied.err;
    const std::size_t journalLine = err.find("Journal: " + m_stateFolder);
    ASSERT_NE(journalLine, std::string::npos) << err;
    // The journal's line holds the time of the run and cannot be compared. It is checked by its
    // beginning and its last ten characters, then cut out, so that the rest of standard error can
    // be compared as a whole.
    const std::size_t journalEnd = err.find('\n', journalLine);
    EXPECT_EQ(err.substr(journalEnd - 10, 10), "_apply.csv") << err;
    err.erase(journalLine, journalEnd + 1 - journalLine);
    EXPECT_EQ(err, ProjectLine() + said);
    EXPECT_EQ(applied.out, "A.PDL: 2 links changed\nB.PDL: 4 links changed\nIn all: 6 links changed in 2 of 2 "
                           "pictures of the file, 1 row left as it is, 2 rows without a new cycle.\n");
    EXPECT_EQ(std::regex_replace(dry.out, std::regex("would change"), "changed"), applied.out);
    EXPECT_EQ(CyclesOf(CsvRows(Batch({"links"}).out)), expected);
    EXPECT_EQ(Calls("PDLCSSave"),
              (std::vector<std::string>{"PDLCSSave(P, \"A.PDL\", err)", "PDLCSSave(P, \"B.PDL\", err)"}));
    EXPECT_EQ(Calls("PDLCSOpenEx").size(), Calls("PDLCSClose").size());

    const Result undo = Batch({"undo", "--last"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_NE(undo.out.find("6 links put back"), std::string::npos) << undo.out;
    // Back to the state with the change of "Fan" still in effect, since before was taken after it.
    EXPECT_EQ(Dump(), before);
}

INSTANTIATE_TEST_SUITE_P(SheetForms, ApplyTest, testing::ValuesIn(kSheetForms), CaseName);

struct MalformedCase {
    const char* name;
    std::string text;
    std::vector<std::string> said;  // the lines of standard error before the last
    bool needsCodePage = false;     // only where names have a code page
};

void PrintTo(const MalformedCase& c, std::ostream* out)
{
    *out << c.name;
}

// Used by most of the cases below and therefore defined above them. With semicolons as separators
// and only the five columns that are needed, it also shows that the other columns of links may be
// missing.
const std::string kSheetHeader = "picture;object;property;cycle;new cycle\r\n";

const MalformedCase kMalformedCases[] = {
    {"no_new_cycle_column",
     "picture,object,property,cycle\r\nB.PDL,Pump,Speed,2\r\n",
     {"Line 1: the first line names no columns \"picture\", \"object\", \"property\", \"cycle\" and \"new cycle\" "
      "(separated by commas or by semicolons), as \"links\" writes them with a column \"new cycle\" added"}},
    {"unknown_and_unset_cycles",
     kSheetHeader + "B.PDL;Pump;Speed;500 ms;2 s\r\nB.PDL;Pump;Flow;500 ms;fast\r\nB.PDL;Pump;speed;500 ms;N/A\r\n"
                    "B.PDL;Pump;Level;99;1 s\r\n",
     {"Line 3: the new cycle \"fast\" is no cycle to set: give a list text such as \"500 ms\" or \"Upon Change\", or "
      "a code (0 to 15, 235, 255)",
      "Line 4: the new cycle \"N/A\" is no cycle to set: give a list text such as \"500 ms\" or \"Upon Change\", or a "
      "code (0 to 15, 235, 255)",
      "Line 5: the cycle \"99\" is none that Retune changes: a link is set only from a cycle of the dialog's lists"}},
    {"the_same_link_twice",
     kSheetHeader +
         "B.PDL;Pump;Speed;500 ms;2 s\r\n\r\nA.PDL;Motor;Speed;500 ms;1 s\r\nB.PDL;Pump;Speed;500 ms;1 s\r\n",
     {"Line 5: the same link as line 2: picture \"B.PDL\", object \"Pump\", property \"Speed\""}},
    {"no_picture", kSheetHeader + ";Pump;Speed;500 ms;2 s\r\n", {"Line 2: the row names no picture"}},
    {"empty", "", {"The file is empty: it should hold the CSV of \"links\" with a column \"new cycle\" added."}},
    {"utf16",
     std::string("\xFF\xFEp\0i\0", 6),
     {"The file is UTF-16 (little-endian, with a byte-order mark), which apply does not read: save it as CSV UTF-8" +
      (TextCodePage()
           ? ", or as CSV in code page " + std::to_string(TextCodePage()) + " of the engineering system's names"
           : std::string()) +
      "."}},
    {"cut_inside_quotes",
     kSheetHeader + "B.PDL;Pump;Speed;500 ms;2 s\r\nB.PDL;\"Pump;Flow;500 ms;2 s\r\n",
     {"Line 3: the file ends inside a quoted field"}},
    {"a_name_without_a_form_in_the_code_page",
     "\xEF\xBB\xBF" + kSheetHeader + "B.PDL;Pump;Speed;500 ms;2 s\r\nB.PDL;\xCE\xA9;Speed;500 ms;2 s\r\n",
     {"Line 3: the object name has no form in the code page " + std::to_string(TextCodePage()) +
      " of the engineering system's names"},
     true},
};

class MalformedSheetTest : public BatchTest, public testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedSheetTest, NamesEachBadLineAndWritesNothing)
{
    const MalformedCase& c = GetParam();
    if (c.needsCodePage && TextCodePage() == 0) GTEST_SKIP() << "names are bytes without a code page here";
    MakeProject(kPlant);
    const std::map<std::string, std::string> files = PictureFiles();
    const std::string file = Journal("sheet.csv");
    WriteText(file, c.text);
    const std::string journal = Journal("journal.csv");
    // The journal is named so that its absence can be checked at the end: a refused file must not
    // leave an empty journal behind.
    const Result result = Batch({"apply", file, "--journal", journal});
    EXPECT_EQ(result.status, 2);
    std::string said;
    for (const std::string& line : c.said) said += line + "\n";
    // Compares all of standard error, so that no further line may appear. The number of lines is
    // given only when there is more than one.
    EXPECT_EQ(result.err, said + "The file " + file + " is refused" +
                              (c.said.size() > 1 ? " (" + std::to_string(c.said.size()) + " lines)" : "") +
                              ": nothing was changed.\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(PictureFiles(), files);
    EXPECT_TRUE(Calls().empty());  // not even connected
    EXPECT_FALSE(fs::exists(journal));
}

INSTANTIATE_TEST_SUITE_P(Sheets, MalformedSheetTest, testing::ValuesIn(kMalformedCases), CaseName);

TEST_F(BatchTest, ApplyLeavesAndNamesRowsWhoseLinkIsMissingOrNoTagLink)
{
    MakeProject(kPlant);
    const std::string file = Journal("sheet.csv");
    WriteText(file, "picture,object,property,cycle,new cycle\n"
                    "B.PDL,Pump,Color,500 ms,2 s\n"
                    "D.PDL,Pump,Speed,500 ms,2 s\n"
                    "B.PDL,Pumpe,Speed,500 ms,2 s\n"
                    "B.PDL,Pump,Sped,500 ms,2 s\n"
                    "B.PDL,Pump,Level,1 s,1 s\n"
                    "A.PDL,Motor,Speed,500 ms,Upon Change\n");
    const Result result = Batch({"apply", file, "--no-journal"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err,
              ProjectLine() + "No journal is kept (--no-journal): this change cannot be undone.\n" +
                  "Left as it is (line 3): picture \"D.PDL\", object \"Pump\", property \"Speed\": the project has no "
                  "such picture.\n"
                  "Left as it is (line 2): picture \"B.PDL\", object \"Pump\", property \"Color\": now C action, 500 "
                  "ms: not a tag link.\n"
                  "Left as it is (line 4): picture \"B.PDL\", object \"Pumpe\", property \"Speed\": the picture has "
                  "no such object.\n"
                  "Left as it is (line 5): picture \"B.PDL\", object \"Pump\", property \"Sped\": the object has no "
                  "such property.\n");
    EXPECT_EQ(result.out, "A.PDL: 1 link changed\nIn all: 1 link changed in 1 of 2 pictures of the file, 1 link "
                          "already at its new cycle, 4 rows left as they are, 0 rows without a new cycle.\n");
    EXPECT_NE(Dump("A.PDL").find("property \"Speed\" type 1 cycle 0 tag \"A/Motor.Speed\""), std::string::npos)
        << Dump("A.PDL");
    // Nothing was set in B.PDL, so only A.PDL is saved.
    EXPECT_EQ(Calls("PDLCSSave"), std::vector<std::string>{"PDLCSSave(P, \"A.PDL\", err)"});
}

// A spreadsheet's UTF-8 without a byte-order mark, one name with an umlaut:
// the file is read as UTF-8 (on Windows turned into the system's code page),
// so that every row is set, and the dry run says how it was read.
TEST_F(BatchTest, ApplyReadsUtf8WithoutAMarkAsUtf8)
{
    std::string cooler;  // as the engineering system names it
    // Where names have a code page, the project gets the name in that form while the sheet below
    // carries it in UTF-8. Setting the link then proves that apply converted the name before it
    // looked for the object.
    ASSERT_TRUE(TextInCodePage("K\xC3\xBChler", kUtf8CodePage, TextCodePage(), &cooler));
    MakeProject("project \"Plant.mcp\"\npicture \"B.PDL\"\n  object \"" + cooler +
                "\"\n    property \"Speed\" type 1 cycle 2 tag \"B/Cooler.Speed\"\n  object \"Pump\"\n"
                "    property \"Speed\" type 1 cycle 2 tag \"B/Pump.Speed\"\n");
    const std::string file = Journal("sheet.csv");
    WriteText(file, "picture;object;property;cycle;new cycle\r\nB.PDL;K\xC3\xBChler;Speed;500 ms;2 s\r\n"
                    "B.PDL;Pump;Speed;500 ms;2 s\r\n");
    // Without a code page the sentence ends differently: nothing is converted, and the UTF-8 bytes
    // of the file are compared with the names as they are.
    const UINT codePage = TextCodePage();
    const std::string readAs =
        "Read as UTF-8 (no byte-order mark, valid UTF-8 throughout); " +
        (codePage ? "its names are turned into code page " + std::to_string(codePage) + ", the engineering system's."
                  : std::string("names here have no code page: they are matched byte for byte.")) +
        "\n";
    const std::string before = Dump();
    const Result dry = Batch({"apply", file, "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.err, readAs + ProjectLine());
    EXPECT_EQ(dry.out, "B.PDL: 2 links would change\nIn all: 2 links would change in 1 of 1 picture of the file, 0 "
                       "rows left as they are, 0 rows without a new cycle.\n");
    EXPECT_EQ(Dump(), before);

    const Result applied = Batch({"apply", file});
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.err.find("Read as"), std::string::npos) << applied.err;  // only a dry run says it
    // Both links must be at code 4 (2 s). The one with the umlaut is the test proper; "Pump" would
    // be found whichever way the file was read.
    EXPECT_EQ(CyclesOf(CsvRows(Batch({"links"}).out)),
              (std::map<std::string, std::string>{{"B.PDL/" + cooler + "/Speed", "4"}, {"B.PDL/Pump/Speed", "4"}}));
    EXPECT_EQ(Batch({"undo", "--last"}).status, 0);
    EXPECT_EQ(Dump(), before);
}

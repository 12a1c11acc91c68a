// retune-batch, run as a program of its own: its CSV, its change compared
// with the dialog's "Change" on a copy of the same project, its journal and
// undo, runs killed part way, and its exit status and messages.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "tests/retune/fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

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
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

#ifdef _WIN32
// One argument as the C runtime splits a command line again.
std::string Quoted(const std::string& argument)
{
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

// How a run ended: not started (and the system's reason), or its exit status.
struct Ended {
    bool started = false;
    int status = -1;
    std::string reason;
};

std::string SystemMessage(DWORD error)
{
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return message + " (error " + std::to_string(error) + ")";
}

Ended Spawn(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& out,
            const fs::path& err)
{
    std::string command = Quoted(program.string());
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const auto open = [&](const fs::path& file) {
        return CreateFileA(file.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    Ended ended;
    const HANDLE outFile = open(out);
    if (outFile == INVALID_HANDLE_VALUE) {
        ended.reason = out.string() + ": " + SystemMessage(GetLastError());
        return ended;
    }
    const HANDLE errFile = open(err);
    if (errFile == INVALID_HANDLE_VALUE) {
        ended.reason = err.string() + ": " + SystemMessage(GetLastError());
        CloseHandle(outFile);
        return ended;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outFile;
    startup.hStdError = errFile;
    PROCESS_INFORMATION process{};
    ended.started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                   &startup, &process);
    if (!ended.started) ended.reason = SystemMessage(GetLastError());
    CloseHandle(outFile);
    CloseHandle(errFile);
    if (!ended.started) return ended;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ended.status = static_cast<int>(code);
    return ended;
}
#else
// How a run ended: not started (and the system's reason), or its exit status;
// a process killed by a signal gives 128 plus the signal, as a shell says.
struct Ended {
    bool started = false;
    int status = -1;
    std::string reason;
};

Ended Spawn(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& out,
            const fs::path& err)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    Ended ended;
    if (spawned != 0) {
        ended.reason = std::strerror(spawned);
        return ended;
    }
    ended.started = true;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        ended.reason = std::strerror(errno);
        return ended;
    }
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return ended;
}
#endif

// The CSV records of a text, each as its fields; comment lines left out.
std::vector<std::vector<std::string>> CsvRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    bool atStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (atStart && c == '#') {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        atStart = false;
        if (quoted) {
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
    return rows;
}

using Rows = std::vector<std::vector<std::string>>;

// picture/object/property of each data row.
std::vector<std::string> Addresses(const Rows& rows)
{
    std::vector<std::string> addresses;
    for (std::size_t i = 1; i < rows.size(); ++i) addresses.push_back(rows[i][0] + "/" + rows[i][1] + "/" + rows[i][2]);
    return addresses;
}

}  // namespace

class BatchTest : public RetuneTest {
protected:
    Result Batch(const std::vector<std::string>& arguments)
    {
        Result result;
        // Files of each run's own: Wine may still hold the last run's a moment after it ended.
        ++m_runs;
        const fs::path out = fs::path(m_folder) / ("out" + std::to_string(m_runs) + ".txt");
        const fs::path err = fs::path(m_folder) / ("err" + std::to_string(m_runs) + ".txt");
        const Ended ended = Spawn(LibraryFolder() / "retune-batch", arguments, out, err);
        result.status = ended.status;
        // A run that did not happen, or that ended in none of retune-batch's
        // own ways (done, partly, not started; killed by a fault rule), gives
        // no status to compare: the system's own word says what happened.
        std::string run = "retune-batch";
        for (const std::string& argument : arguments) run += " " + argument;
        if (!ended.started) {
            ADD_FAILURE() << run << ": could not be started: " << ended.reason;
        } else if (!ended.reason.empty()) {
            ADD_FAILURE() << run << ": not waited for: " << ended.reason;
        } else if (ended.status != 0 && ended.status != 1 && ended.status != 2 && ended.status != 137) {
            ADD_FAILURE() << run << ": returned " << ended.status << " (0x" << std::hex
                          << static_cast<unsigned>(ended.status) << std::dec << "), none of its own statuses";
        }
        result.out = ReadFile(out);
        // Messages are text: on Windows their lines end in CR LF.
        result.err = std::regex_replace(ReadFile(err), std::regex("\r\n"), "\n");
        return result;
    }
    int m_runs = 0;
    std::string Journal(const std::string& name) const { return (fs::path(m_folder) / name).string(); }
    // The bytes of every file below the project's GraCS folder.
    std::map<std::string, std::string> PictureFiles() const
    {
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

void PrintTo(const LinksCase& c, std::ostream* out)
{
    *out << c.name;
}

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
    EXPECT_EQ(result.err, "");  // nothing of a progress display in a file
    const Rows rows = CsvRows(result.out);
    ASSERT_FALSE(rows.empty()) << result.out;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"picture", "object", "property", "link type", "link type text",
                                                 "cycle", "cycle text", "tag name"}));
    EXPECT_EQ(Addresses(rows), c.listed);
}

INSTANTIATE_TEST_SUITE_P(Choices, LinksTest, testing::ValuesIn(kLinksCases), CaseName);

TEST_F(BatchTest, CsvKeepsTheBytesAndQuotesAsCsvRequires)
{
    MakeProject(kPlant);
    const Result result = Batch({"links", "--picture", "A.PDL", "--property", "Speed"});
    EXPECT_NE(result.out.find("A.PDL,Motor,Speed,1,Direct tag,2,500 ms,A/Motor.Speed\r\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(
                  "A.PDL,\"Ventil_\xE4, \"\"quoted\"\"\nnext line\",Speed,1,Direct tag,2,500 ms,A/Ventil\xE4\r\n"),
              std::string::npos)
        << result.out;
    // The code page is said where the system has one.
    EXPECT_EQ(result.out.rfind("# names in code page ", 0) == 0, TextCodePage() != 0) << result.out;
}

// Each scope and filter of the dialog, and the same choice on the command line.
struct SameAsDialogCase {
    const char* name;
    const char* scope;
    const char* filter;
    std::vector<std::string> arguments;
};

void PrintTo(const SameAsDialogCase& c, std::ostream* out)
{
    *out << c.name;
}

const SameAsDialogCase kSameAsDialogCases[] = {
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

class SameAsDialogTest : public BatchTest, public testing::WithParamInterface<SameAsDialogCase> {};

TEST_P(SameAsDialogTest, ChangeLeavesWhatTheDialogLeaves)
{
    const SameAsDialogCase& c = GetParam();
    MakeProject(kPlant, "Dialog");
    Start();
    Ui().Choose(IDC_PICTURE, "B.PDL");
    Ui().Choose(IDC_OBJECTS, "Pump");
    Ui().Choose(IDC_PROPERTIES, "Speed");
    Ui().Choose(IDC_FROM_CYCLE, "500 ms");
    Ui().Choose(IDC_TO_CYCLE, "1 min");
    Ui().Choose(IDC_SCOPE, c.scope);
    Ui().Choose(IDC_PROPERTY_FILTER, c.filter);
    Ui().Click(IDC_CHANGE);
    const std::string byDialog = Dump();

    MakeProject(kPlant, "Batch");
    const std::string before = Dump();
    std::vector<std::string> arguments = {"change", "--from", "500 ms", "--to", "1 min"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Result result = Batch(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(before, byDialog);
    EXPECT_EQ(Dump(), byDialog);
}

INSTANTIATE_TEST_SUITE_P(ScopesAndFilters, SameAsDialogTest, testing::ValuesIn(kSameAsDialogCases), CaseName);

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
    EXPECT_EQ(Calls("PDLCSClose").size(), 3u);

    const Result listed = Batch({"change", "--from", "500 ms", "--to", "2 s", "--dry-run", "--list"});
    EXPECT_EQ(Addresses(CsvRows(listed.out)).size(), 8u) << listed.out;
    EXPECT_EQ(listed.err, dry.out);  // the counts go beside the list

    const Result change = Batch({"change", "--from", "500 ms", "--to", "2 s"});
    EXPECT_EQ(change.status, 0) << change.err;
    EXPECT_EQ(std::regex_replace(dry.out, std::regex("would change"), "changed"), change.out);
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
    EXPECT_EQ(text.rfind("retune-batch journal,1\r\nproject," + m_projectFile + "\r\ncommand,", 0), 0u) << text;
    EXPECT_NE(text.find("\r\ntime,20"), std::string::npos) << text;
    EXPECT_NE(text.find("B.PDL,Pump,Speed,1,B/Pump.Speed,2,4\r\n"), std::string::npos) << text;

    // The undo can be undone in its turn.
    const std::string undoJournal = Journal("undo.csv");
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
    ASSERT_EQ(Batch({"change", "--from", "2 s", "--to", "1 s", "--picture", "B.PDL", "--object", "Fan"}).status, 0);

    const Result undo = Batch({"undo", journal});
    EXPECT_EQ(undo.status, 1);
    EXPECT_NE(undo.err.find("picture \"B.PDL\", object \"Fan\", property \"Speed\": now Indirect tag, 1 s"),
              std::string::npos)
        << undo.err;
    EXPECT_NE(undo.out.find("7 links put back, 0 links already back, 1 link changed since"), std::string::npos)
        << undo.out;
    const std::string expected = std::regex_replace(before, std::regex(R"(type 2 cycle 2 tag "B/Fan.Speed")"),
                                                    R"(type 2 cycle 3 tag "B/Fan.Speed")");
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
    FailCalls(GetParam().rule);
    const Result killed = Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal});
    FailCalls("");
    EXPECT_EQ(killed.status, 137) << killed.err;
    const std::string text = ReadFile(journal);
    long records = 0;
    for (std::size_t at = 0; (at = text.find(",2,4\r\n", at)) != std::string::npos; ++at) ++records;
    EXPECT_EQ(records, GetParam().journalled) << text;
    const Result undo = Batch({"undo", journal});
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
    std::ofstream(journal, std::ios::app | std::ios::binary) << "B.PDL,Pump,Speed,1,B/Pump.Spe";
    const Result undo = Batch({"undo", journal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_NE(undo.err.find("last line is incomplete"), std::string::npos) << undo.err;
    EXPECT_EQ(Dump(), before);
}

// A journal that cannot be trusted is refused whole: nothing is written.
struct RefusedCase {
    const char* name;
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
     "line 11: it is damaged"},
    {"no_number", "B.PDL,Fan,Speed,2,B/Fan.Speed,2,4", "B.PDL,Fan,Speed,two,B/Fan.Speed,2,4", "line 11: it is damaged"},
    {"another_project", "/Plant.mcp\r\n", "/Other.mcp\r\n", "line 2: it is the journal of another project"},
    {"not_a_journal", "retune-batch journal,1", "picture,object", "line 1: this is not a journal"},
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
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, std::strlen(c.from), c.to);
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;
    const std::string changed = Dump();
    ClearTrace();

    const Result undo = Batch({"undo", journal});
    EXPECT_EQ(undo.status, 2);
    EXPECT_NE(undo.err.find(c.said), std::string::npos) << undo.err;
    EXPECT_TRUE(Calls("PDLCSSetLink").empty());
    EXPECT_EQ(Dump(), changed);
}

INSTANTIATE_TEST_SUITE_P(Journals, RefusedJournalTest, testing::ValuesIn(kRefusedCases), CaseName);

TEST_F(BatchTest, FailedCallsGiveTheDialogsAccountAndStatusOne)
{
    MakeProject(kPlant);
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
};

class UsageTest : public BatchTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(UsageTest, SaysWhatIsWrongInOneLine)
{
    const UsageCase& c = GetParam();
    MakeProject(kPlant);
    const Result result = Batch(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_TRUE(Calls().empty());  // nothing was started
}

INSTANTIATE_TEST_SUITE_P(Mistakes, UsageTest, testing::ValuesIn(kUsageCases), CaseName);

TEST_F(BatchTest, HelpForEachCommand)
{
    for (const char* command : {"links", "change", "undo"}) {
        const Result result = Batch({command, "--help"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out.rfind(std::string("Usage: retune-batch ") + command, 0), 0u) << result.out;
    }
    EXPECT_EQ(Batch({"--help"}).out.rfind("Usage: retune-batch COMMAND", 0), 0u);
}

TEST_F(BatchTest, NotStartedWithoutAProjectOrOverAnExistingJournal)
{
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
    EXPECT_EQ(ReadFile(journal), "an earlier record");
    EXPECT_TRUE(Calls("PDLCSOpenEx").empty());
}

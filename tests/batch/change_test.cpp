// retune-batch change: each scope and filter against the dialog's "Change" on
// a copy of the same project, the dry run, its account of failed calls, the
// journal it writes and what it refuses to write over, runs killed or
// interrupted part way and output lost, and the project lock.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sys/stat.h>
#include <thread>

#include "engsim/tool/generate.h"
#include "journal/project_lock.h"
#include "tests/batch/batch_fixture.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

// Each scope and filter of the dialog, and the same choice on the command
// line, without and with each failure the engineering system can meet there:
// both programs leave the same project and give the same account.
struct SameAsDialogCase {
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
    std::vector<std::string> reachedIn;
};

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
    void MakeCase(const std::string& name)
    {
        MakePlant(name);
        const SameAsDialogCase& c = GetParam();
        if (c.readOnly) chmod((m_folder + "/" + name + "/GraCS/" + c.readOnly).c_str(), 0444);
    }
    std::unique_ptr<HeldPicture> Hold(const std::string& name)
    {
        const SameAsDialogCase& c = GetParam();
        return c.locked ? std::make_unique<HeldPicture>(m_folder + "/" + name + "/GraCS/" + c.locked) : nullptr;
    }
};

TEST_P(SameAsDialogTest, ChangeLeavesWhatTheDialogLeavesAndTellsTheSame)
{
    const SameAsDialogCase& c = GetParam();
    MakeCase("Dialog");
    Start();
    Ui().Choose(IDC_PICTURE, "B.PDL");
    Ui().Choose(IDC_OBJECTS, "Pump");
    Ui().Choose(IDC_PROPERTIES, "Speed");
    Ui().Choose(IDC_FROM_CYCLE, "500 ms");
    Ui().Choose(IDC_TO_CYCLE, "1 min");
    Ui().Choose(IDC_SCOPE, c.scope);
    Ui().Choose(IDC_PROPERTY_FILTER, c.filter);
    FailCalls(c.failRules);
    std::string byDialogAccount;
    {
        const auto held = Hold("Dialog");
        testing::internal::CaptureStderr();
        Ui().Click(IDC_CHANGE);
        testing::internal::GetCapturedStderr();
    }
    if (!afxtest::MessageBoxes().empty()) byDialogAccount = afxtest::MessageBoxText();
    afxtest::CloseMessageBoxes();
    FailCalls("");
    const std::string byDialog = Dump();

    MakeCase("Batch");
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
    const bool fails = !c.failRules.empty() || c.readOnly || c.locked;
    EXPECT_EQ(result.status, fails ? 1 : 0) << result.err;
    if (!fails) {
        EXPECT_NE(before, byDialog);
    }
    EXPECT_EQ(Dump(), byDialog);
    // The dialog's PROJECT scope saves every picture, retune-batch only those
    // it changed: a picture that cannot be written costs the dialog one more step.
    if (std::string(c.scope) == "PROJECT" && (c.readOnly || c.locked)) {
        const std::string extra = "Other failed steps (listing, saving or closing): 1\n";
        const std::size_t at = byDialogAccount.find(extra);
        EXPECT_NE(at, std::string::npos) << byDialogAccount;
        if (at != std::string::npos) byDialogAccount.erase(at, extra.size());
        // and its text among the engineering system's.
        byDialogAccount = std::regex_replace(byDialogAccount, std::regex("PDLCSSave: picture [^\n]*\n"), "");
    }
    EXPECT_EQ(AccountIn(result.err), AccountIn(byDialogAccount)) << "retune-batch:\n"
                                                                 << result.err << "\nthe dialog:\n"
                                                                 << byDialogAccount;
    EXPECT_EQ(AccountIn(byDialogAccount).empty(), !fails) << byDialogAccount;
}

INSTANTIATE_TEST_SUITE_P(ScopesAndFilters, SameAsDialogTest, testing::ValuesIn(SameAsDialogCases()), CaseName);

TEST_F(BatchTest, DryRunWritesNothingAndCountsWhatChangeDoes)
{
    MakePlant();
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
    EXPECT_EQ(listed.err, ProjectLine() + dry.out);  // the counts go beside the list

    const Result change = Batch({"change", "--from", "500 ms", "--to", "2 s"});
    EXPECT_EQ(change.status, 0) << change.err;
    // The preview also says what each picture's tag links ask for before and after.
    EXPECT_EQ(dry.out, "A.PDL: 3 links would change, tag reads per second from 6 to 1.5\n"
                       "B.PDL: 5 links would change, tag reads per second from 11 to 3.5\n"
                       "In all: 8 links would change in 2 of 3 pictures.\n");
    EXPECT_EQ(std::regex_replace(dry.out, std::regex("would change(, tag reads.*)?"), "changed"), change.out);
    EXPECT_EQ(change.out,
              "A.PDL: 3 links changed\nB.PDL: 5 links changed\nIn all: 8 links changed in 2 of 3 pictures.\n");
    EXPECT_NE(Dump(), before);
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
    MakePlant();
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

// The journal's own calls made to fail at the first, a middle and the last
// of their kind (RETUNE_APPEND_FILE_FAULTS, the Windows-API layer's seam), and
// its file cut, emptied, removed or moved by "another program" in the middle
// of a run. The plant's change writes the header (write 1), 9 records
// (writes 2 to 10) and the end (write 11), and syncs after the header and
// before saving A.PDL and B.PDL (syncs 1 to 3).
struct JournalFaultCase {
    const char* name;
    const char* rule;
    int status;
    const char* said;
    const char* journalAfter;  // where the journal is then: the name given, with this added
    bool big;                  // on a project whose journal grows in the middle of the run
    bool posixOnly;            // Windows keeps a mapped file from being cut, removed or moved
};

void PrintTo(const JournalFaultCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr const char* kStopped = "The journal could not be written: ";
constexpr const char* kRefused = "nothing was changed";

const JournalFaultCase kJournalFaultCases[] = {
    {"create", "create@1", 2, "The journal file cannot be created", nullptr, false, false},
    {"first_write_the_header", "write@1", 2, kRefused, nullptr, false, false},
    {"first_record", "write@2", 1, kStopped, "", false, false},
    {"middle_record", "write@5", 1, kStopped, "", false, false},
    {"last_record", "write@10", 1, kStopped, "", false, false},
    {"end_line", "write@11", 1, "every link was recorded, and the journal still undoes them", "", false, false},
    {"first_growth", "grow@1", 2, "The journal file cannot be created", nullptr, false, false},
    {"middle_growth", "grow@3", 1, kStopped, "", true, false},
    {"last_growth", "grow@4", 1, kStopped, "", true, false},
    {"first_sync_the_header", "sync@1", 2, kRefused, nullptr, false, false},
    {"sync_before_the_first_save", "sync@2", 1, "Closed without saving, their journal not on disk: A.PDL", "", false,
     false},
    {"sync_before_the_last_save", "sync@3", 1, "Closed without saving, their journal not on disk: B.PDL", "", false,
     false},
    {"close", "close@1", 1, "every link was recorded, and the journal still undoes them", "", false, false},
    {"cut_in_the_middle", "cut@5", 1, "another program cut it short; it was written again whole", "", false, true},
    {"emptied_in_the_middle", "empty@5", 1, "another program emptied it; it was written again whole", "", false, true},
    {"removed_in_the_middle", "remove@5", 1, "another program removed it; it was written again whole", "", false, true},
    {"moved_in_the_middle", "move@5", 1, "another program moved it away from its name", ".moved", false, true},
};

class JournalFaultTest : public BatchTest, public testing::WithParamInterface<JournalFaultCase> {};

TEST_P(JournalFaultTest, StopsTheRunTellsTrulyAndTheJournalUndoesIt)
{
    const JournalFaultCase& c = GetParam();
#ifdef _WIN32
    if (c.posixOnly)
        GTEST_SKIP() << "the system keeps a mapped file from being cut, and one opened without sharing "
                        "its deletion from being removed or moved";
#endif
    std::string from = "500 ms";
    if (c.big) {
        // About 4,000 records: the journal grows from 64 KiB three times.
        engsim::GenerateOptions generate;
        generate.pictures = 10;
        generate.objects = 50;
        generate.properties = 40;
        generate.seed = 3;
        std::string error;
        ASSERT_TRUE(engsim::GenerateProject(m_folder + "/generated", generate, &error)) << error;
        m_projectFile = m_folder + "/generated/Generated.mcp";
        SetVariable("ENGSIM_PROJECTS", m_projectFile);
    } else {
        MakePlant();
    }
    const std::string before = Dump();
    const std::string journal = Journal("change.csv");
    SetVariable("RETUNE_APPEND_FILE_FAULTS", c.rule);
    const Result run = Batch({"change", "--from", from, "--to", "2 s", "--journal", journal});
    SetVariable("RETUNE_APPEND_FILE_FAULTS", "");
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    if (!c.journalAfter) {
        EXPECT_EQ(Dump(), before);
        EXPECT_FALSE(std::filesystem::exists(journal));
        return;
    }
    const Result undo = Batch({"undo", journal + c.journalAfter});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Dump(), before);
}

INSTANTIATE_TEST_SUITE_P(Calls, JournalFaultTest, testing::ValuesIn(kJournalFaultCases), CaseName);

TEST_F(BatchTest, FailedCallsGiveTheDialogsAccountAndStatusOne)
{
    MakePlant();
    FailCalls("PDLCSSetLink:B.PDL:Fan;PDLCSGetLink:A.PDL:Motor:Torque");
    const Result result = Batch({"change", "--from", "500 ms", "--to", "2 s"});
    EXPECT_EQ(result.status, 1);
    for (const char* line : {"\"change\" did not complete everywhere.", "Links changed: 6\n",
                             "Links that could not be read or written: 2\n", "In the pictures: A.PDL, B.PDL\n",
                             "injected failure in PDLCSSetLink: picture \"B.PDL\", object \"Fan\""})
        EXPECT_NE(result.err.find(line), std::string::npos) << line << "\n" << result.err;
}

TEST_F(BatchTest, NotStartedWithoutAProjectOrOverAnExistingJournal)
{
    Result result = Batch({"links"});  // no project is open
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "No project is open in the engineering system. Open a project there, then start Retune "
                          "again.\n");

    MakePlant();
    const std::string journal = Journal("kept.csv");
    std::ofstream(journal) << "an earlier record";
    result = Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("exists already"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(journal), "an earlier record");
    EXPECT_TRUE(Calls("PDLCSOpenEx").empty());
}

// A project of many links, so that output that is lost is lost part way.
std::string ManyLinks(int count)
{
    std::string text = "project \"Plant.mcp\"\npicture \"A.PDL\"\n  object \"Pump\"\n";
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
        arguments.insert(arguments.begin() + 1, Journal("first.csv"));
    }
    const std::string journal = Journal("lost.csv");
    if (arguments[0] != "links") arguments.insert(arguments.end(), {"--journal", journal});
    const Result lost = Batch(arguments, {c.output});
    EXPECT_EQ(lost.status, 1) << lost.err;
    EXPECT_NE(lost.err.find("The output could not be written"), std::string::npos) << lost.err;
    if (arguments[0] == "links") return;

    const std::string text = ReadFile(journal);
    long records = 0;  // lines that end as a change from 2 to 4 or back does
    for (std::size_t at = 0;
         (at = text.find(arguments[0] == "undo" ? ",4,2\r\n" : ",2,4\r\n", at)) != std::string::npos; ++at)
        ++records;
    if (c.stopsPartWay) {
        EXPECT_GT(records, 0) << text;
        EXPECT_LT(records, 3001) << text;
    } else {
        EXPECT_EQ(records, 3001) << text;
    }
    // Whatever it did is undone by its journal.
    const Result undo = Batch({"undo", journal});
    EXPECT_EQ(undo.status, 0) << undo.err;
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
    MakePlant();
    const std::string before = Dump();
    const std::string journal = Journal("change.csv");
    // No trace file of the stand-in either: the journal is the first file the run opens.
    ClearVariable("ENGSIM_TRACE");
    const Result change = Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}, {Output::Closed});
    EXPECT_EQ(change.status, 0) << change.err;
    EXPECT_EQ(ReadFile(journal).find("In all"), std::string::npos);
    const Result undo = Batch({"undo", journal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Dump(), before);
}

#ifndef _WIN32
// Created only if it is new, in one step: a name that leads elsewhere is no new file.
TEST_F(BatchTest, AJournalNameThatLeadsToAnotherFileIsRefused)
{
    MakePlant();
    const std::string target = Journal("elsewhere.csv");
    const std::string journal = Journal("link.csv");
    fs::create_symlink(target, journal);
    const Result result = Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("The journal file cannot be created"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(Calls("PDLCSOpenEx").empty());
}

// The project's folder is the engineering system's: a journal named like a
// picture there would break the project, so none is made there, however the
// path is written.
TEST_F(BatchTest, AJournalInsideTheProjectsFolderIsRefused)
{
    MakePlant();
    const std::string made = Journal("made.csv");  // for an undo to take
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", made}).status, 0);
    const std::string folder = AfxFolderOf(m_projectFile);
    const auto before = PictureFiles();
    ClearTrace();
    for (const std::string& journal :
         {folder + "/GraCS/Notes.PDL", folder + "/journal.csv", folder + "/GraCS/../GraCS/./x.csv"}) {
        SCOPED_TRACE(journal);
        for (const char* command : {"change", "undo"}) {
            std::vector<std::string> arguments = {"change", "--from", "2 s", "--to", "1 s", "--journal", journal};
            if (std::string(command) == "undo") arguments = {"undo", made, "--journal", journal};
            const Result result = Batch(arguments);
            EXPECT_EQ(result.status, 2) << result.err;
            EXPECT_NE(result.err.find("would be inside the project's folder"), std::string::npos) << result.err;
            EXPECT_FALSE(fs::exists(journal));
        }
    }
    EXPECT_EQ(PictureFiles(), before);
    EXPECT_TRUE(Calls("PDLCSSetLink").empty());
}

// A journal that cannot be made is removed, and the system's reason is said:
// a file that may be no larger than a few bytes stands for a full disk.
TEST_F(BatchTest, AJournalThatCannotBeMadeIsRemovedWithTheReason)
{
    MakePlant();
    const std::string journal = Journal("change.csv");
    const fs::path program = LibraryFolder() / "retune-batch";
    std::vector<std::string> words = {program.string(), "change", "--from",    "500 ms",
                                      "--to",           "2 s",    "--journal", journal};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the program
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    close(err[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t got; (got = read(err[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(got));
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << said;
    EXPECT_NE(said.find("The journal file cannot be created: " + journal + ": File too large\n"), std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_TRUE(Calls("PDLCSOpenEx").empty());
    // Nothing stands in the way of the next try.
    EXPECT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}).status, 0);
}
#endif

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
    MakePlant();
    const std::string before = Dump();
    const std::string journal = Journal("change.csv");
    FailCalls(c.rule);
    const Result stopped =
        Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}, {Output::File, true});
    FailCalls("");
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
    const Result undo = Batch({"undo", journal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Dump(), before);
}

INSTANTIATE_TEST_SUITE_P(Interrupts, InterruptTest, testing::ValuesIn(kInterruptCases), CaseName);

TEST_F(BatchTest, OnlyPicturesInWhichSomethingChangedAreSaved)
{
    MakePlant();
    // C.PDL has no link to change: that it cannot be saved is no failure.
    FailCalls("PDLCSSave:C.PDL");
    const Result change = Batch({"change", "--from", "500 ms", "--to", "2 s"});
    EXPECT_EQ(change.status, 0) << change.err;
    EXPECT_EQ(Calls("PDLCSSave"),
              (std::vector<std::string>{"PDLCSSave(P, \"A.PDL\", err)", "PDLCSSave(P, \"B.PDL\", err)"}));
    EXPECT_EQ(Calls("PDLCSClose").size(), 3u);
}

TEST_F(BatchTest, RepeatedFailuresOfACallInAPictureAreOneLineWithACount)
{
    MakePlant();
    FailCalls("PDLCSSetLink:B.PDL");
    const Result result = Batch({"change", "--from", "500 ms", "--to", "2 s"});
    EXPECT_EQ(result.status, 1);
    const std::vector<std::string> lines = Diagnostics(result.err);
    ASSERT_EQ(lines.size(), 2u) << result.err;
    EXPECT_EQ(lines[0].rfind("Error in PDLCSSetLink: E1= 0x0000fa11 ; E2= 0x00000000 ; injected failure in "
                             "PDLCSSetLink: picture \"B.PDL\"",
                             0),
              0u)
        << lines[0];
    EXPECT_EQ(lines[1], "Error in PDLCSSetLink: 4 more times in the picture B.PDL");
    EXPECT_NE(result.err.find("Links that could not be read or written: 5\n"), std::string::npos) << result.err;
}

TEST_F(BatchTest, ARunOnAProjectThatAnotherRunChangesIsRefused)
{
    MakePlant();
    const std::string before = Dump();
    BOOL taken = FALSE;
    // What a change running in another process holds.
    void* lock = LockRunFile(m_projectFile.c_str(), TRUE, &taken);
    ASSERT_NE(lock, nullptr);
    const Result change = Batch({"change", "--from", "500 ms", "--to", "2 s"});
    EXPECT_EQ(change.status, 2);
    EXPECT_NE(change.err.find("Another change is running on this project (retune-batch or Retune's \"Change\"); this "
                              "run changes nothing."),
              std::string::npos)
        << change.err;
    const Result links = Batch({"links"});
    EXPECT_EQ(links.status, 2);
    EXPECT_NE(links.err.find("Another change is running on this project"), std::string::npos) << links.err;
    EXPECT_EQ(Dump(), before);
    UnlockRunFile(lock);
    EXPECT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s"}).status, 0);

    // Runs that only read share the project.
    lock = LockRunFile(m_projectFile.c_str(), FALSE, &taken);
    EXPECT_EQ(Batch({"links"}).status, 0);
    EXPECT_EQ(Batch({"change", "--from", "2 s", "--to", "1 s", "--dry-run"}).status, 0);
    EXPECT_EQ(Batch({"change", "--from", "2 s", "--to", "1 s"}).status, 2);
    UnlockRunFile(lock);
}

// A project whose file cannot be opened is locked by its name.
TEST_F(BatchTest, AProjectWithoutItsFileIsLockedByItsName)
{
    MakePlant();
    std::filesystem::remove(m_projectFile);
    const auto before = PictureFiles();
    ProjectLock other;  // what a change running in another process holds
    ASSERT_EQ(other.Take(m_projectFile, true), ProjectLock::Outcome::kTaken);
    const Result change = Batch({"change", "--from", "500 ms", "--to", "2 s"});
    EXPECT_EQ(change.status, 2) << change.err;
    EXPECT_NE(change.err.find("Another change is running on this project"), std::string::npos) << change.err;
    EXPECT_EQ(PictureFiles(), before);
}

namespace {

// Waits until a change, in this process or another, holds the project's lock.
bool WaitForAChangeOf(const std::string& project)
{
    for (int tries = 0; tries < 12000; ++tries) {
        BOOL taken = FALSE;
        RunFileLock probe;
        if (!probe.Take(project.c_str(), TRUE, &taken) && taken) return true;
        probe.Release();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

// The dialog's "Change" and retune-batch's on one project at once, either
// first: the second changes nothing and says so. The first is held at B.PDL,
// which another connection holds, until the second has been refused.
TEST_F(BatchTest, TheDialogAndRetuneBatchNeverChangeOneProjectAtOnce)
{
    for (const bool dialogFirst : {false, true}) {
        SCOPED_TRACE(dialogFirst ? "the dialog first" : "retune-batch first");
        MakePlant(dialogFirst ? "DialogFirst" : "BatchFirst");
        SetVariable("ENGSIM_BUSY_MS", "120000");
        Start();
        Ui().Choose(IDC_PICTURE, "B.PDL");
        Ui().Choose(IDC_OBJECTS, "Pump");
        Ui().Choose(IDC_PROPERTIES, "Speed");
        Ui().Choose(IDC_FROM_CYCLE, "500 ms");
        Ui().Choose(IDC_TO_CYCLE, "2 s");
        Ui().Choose(IDC_SCOPE, "PROJECT");
        Ui().Choose(IDC_PROPERTY_FILTER, "All Properties");
        auto held = std::make_unique<HeldPicture>(AfxFolderOf(m_projectFile) + "/GraCS/B.PDL");
        Result batch;
        std::thread other([&] {
            if (dialogFirst) {
                EXPECT_TRUE(WaitForAChangeOf(m_projectFile));
            }
            batch = Batch({"change", "--from", "500 ms", "--to", "1 s"});
            if (dialogFirst) held.reset();
        });
        if (!dialogFirst) {
            EXPECT_TRUE(WaitForAChangeOf(m_projectFile));
            Ui().Click(IDC_CHANGE);
            EXPECT_EQ(afxtest::MessageBoxes().size(), 1u);
            EXPECT_NE(afxtest::MessageBoxText().find("Another change is running on this project"), std::string::npos)
                << afxtest::MessageBoxText();
            afxtest::CloseMessageBoxes();
            held.reset();
        } else {
            testing::internal::CaptureStderr();
            Ui().Click(IDC_CHANGE);
            testing::internal::GetCapturedStderr();
        }
        other.join();
        SetVariable("ENGSIM_BUSY_MS", "");
        // All of one change, nothing of the other.
        const std::string dump = Dump();
        const std::string first = dialogFirst ? " cycle 4 tag " : " cycle 3 tag ";
        const std::string second = dialogFirst ? " cycle 3 tag " : " cycle 4 tag ";
        for (const char* tag : {"\"A/Motor.Speed\"", "\"B/Pump.Speed\"", "\"B/Fan.Speed\""}) {
            EXPECT_NE(dump.find(first + tag), std::string::npos) << tag << "\n" << dump;
            EXPECT_EQ(dump.find(second + tag), std::string::npos) << tag << "\n" << dump;
        }
        if (dialogFirst) {
            EXPECT_EQ(batch.status, 2) << batch.err;
            EXPECT_NE(batch.err.find("Another change is running on this project"), std::string::npos) << batch.err;
            EXPECT_TRUE(afxtest::MessageBoxes().empty()) << afxtest::MessageBoxText();
        } else {
            EXPECT_EQ(batch.status, 0) << batch.err << batch.out;
        }
    }
}

// Picture files under pressure: read-only, held by another connection,
// written by two processes at once, and a writer that crashes.
#include <sqlite3.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/engsim/support.h"

namespace engsim_test {
namespace {

// Directory iteration has no defined order, so the names are sorted; two listings then compare
// equal exactly when the folder holds the same names.
std::vector<std::string> FileNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(EngsimTest, ReadOnlyPictureIsReadButNeverWritten)
{
    MakeProject(kProjectText);
    std::string file = pictures + "/Boiler.PDL";
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    std::string bytes = ReadText(file);
    // The bytes and the listing are taken before the library touches the picture. A changed byte,
    // or a journal left beside the file, then shows up as a difference at the end.
    std::vector<std::string> files = FileNames(pictures);
    Connect();
    Open("Boiler.PDL");
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"), (Link{1, 2, "Boiler/Speed"}));
    EXPECT_EQ(Objects("Boiler.PDL").size(), 3u);

    const char* p = project.c_str();
    LinkRecord link = MakeLinkRecord({1, 4, "X"});
    ApiErrorRecord err{};
    EXPECT_TRUE(Failed(api->PDLCSSetLink(p, "Boiler.PDL", "Pump1", "Speed", &link, &err), err, ENGSIM_E_READ_ONLY,
                       "read-only"));
    EXPECT_TRUE(Failed(api->PDLCSSetPropertyEx(p, "Boiler.PDL", "Pump1", "Text", "X", &err), err, ENGSIM_E_READ_ONLY,
                       "read-only"));
    EXPECT_TRUE(Failed(api->PDLCSSave(p, "Boiler.PDL", &err), err, ENGSIM_E_READ_ONLY, "read-only"));
    // Closing comes before the comparison, so a write made by the close itself would be noticed
    // too.
    ASSERT_TRUE(api->PDLCSClose(p, "Boiler.PDL", &err));
    EXPECT_EQ(ReadText(file), bytes);
    EXPECT_EQ(FileNames(pictures), files);
}

// The wait for the picture, in milliseconds, from the error text "(waited N ms".
long Waited(const ApiErrorRecord& err)
{
    // The 8 skips the length of "(waited ", and strtol stops at the first character that is no
    // digit: "(waited 120 ms" gives 120. A text without the phrase gives -1, which fails any lower
    // bound a test sets.
    const char* at = std::strstr(err.text, "(waited ");
    return at ? std::strtol(at + 8, nullptr, 10) : -1;
}

TEST_F(EngsimTest, PictureHeldByAnotherConnectionFailsAfterABoundedWait)
{
    SetVariable("ENGSIM_BUSY_MS", "100");
    MakeProject(kProjectText);
    std::string file = pictures + "/Boiler.PDL";
    Connect();
    Open("Boiler.PDL");
    const char* p = project.c_str();
    LinkRecord link = MakeLinkRecord({1, 4, "X"});
    ApiErrorRecord err{};

    // A writer in the middle of its transaction: reading goes on, writing waits and gives up.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing a row. Other connections
    // can still read but cannot start a write, so the read and the write below must end
    // differently.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed").cycle, 2);
    EXPECT_TRUE(Failed(api->PDLCSSetLink(p, "Boiler.PDL", "Pump1", "Speed", &link, &err), err, ENGSIM_E_BUSY,
                       "locked by another connection"));
    // SQLite keeps the primary result code in the low eight bits and the extended detail above
    // them. SQLITE_BUSY_SNAPSHOT, for example, is 517, and 517 & 0xFF is 5, which is SQLITE_BUSY;
    // the mask accepts each variant of busy.
    EXPECT_EQ(err.E2 & 0xFF, static_cast<uint32_t>(SQLITE_BUSY));
    EXPECT_GE(Waited(err), 100);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    // The same write on the same open picture now succeeds, so the failed attempt has not spoiled
    // the library's connection. The value is checked again at the end, after a close and a reopen.
    SetLink("Boiler.PDL", "Pump1", "Speed", {1, 4, "X"});
    sqlite3_close(other);

    // A connection that keeps the file to itself: even opening fails.
    ASSERT_TRUE(api->PDLCSClose(p, "Boiler.PDL", &err));
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Cleared so that the code and text checked next must come from the failed open and not from
    // an earlier call.
    err = {};
    EXPECT_TRUE(Failed(api->PDLCSOpenEx(p, "Boiler.PDL", 0, &err), err, ENGSIM_E_BUSY, "locked"));
    sqlite3_close(other);
    Open("Boiler.PDL");
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"), (Link{1, 4, "X"}));
}

// Reads in a row share a read transaction: another connection's commit is
// seen by the very next call all the same, and a caller that stops calling
// keeps no other connection from completing its checkpoint.
TEST_F(EngsimTest, ReadsSeeOtherCommitsAtOnceAndLetOthersCheckpoint)
{
    MakeProject(kProjectText);
    Connect();
    Open("Boiler.PDL");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((pictures + "/Boiler.PDL").c_str(), &other), SQLITE_OK);
    // This wait belongs to the other connection. It gives the checkpoint up to five seconds for
    // the library's read transaction to end without a further call into the library; a transaction
    // left open for longer makes the checkpoint report busy.
    sqlite3_busy_timeout(other, 5000);
    // Speed starts at 2. The first pass reads 2, writes 7 and must read 7; the second reads 7,
    // writes 9 and must read 9. The two reads before each update make it likely that a shared read
    // transaction is open when the other connection commits.
    for (int cycle : {7, 9}) {
        EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Color").cycle, 5);
        EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed").cycle, cycle == 7 ? 2 : 7);
        // In SQLite a text value does not equal a blob, even with the same bytes. Without the
        // casts the update would match no row and still return SQLITE_OK, and only the read after
        // it would fail.
        const std::string update = "UPDATE property SET update_cycle = " + std::to_string(cycle) +
                                   " WHERE name = CAST('Speed' AS BLOB)"
                                   " AND object = (SELECT id FROM object WHERE name = CAST('Pump1' AS BLOB))";
        ASSERT_EQ(sqlite3_exec(other, update.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed").cycle, cycle);
    }
    sqlite3_stmt* checkpoint = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &checkpoint, nullptr), SQLITE_OK);
    // A blocked checkpoint is reported in the result row and not as an error: column 0 is 1 when
    // it was blocked and 0 when it completed. That is why the statement is stepped here and not
    // passed to sqlite3_exec.
    ASSERT_EQ(sqlite3_step(checkpoint), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(checkpoint, 0), 0) << "the checkpoint was kept from completing";
    sqlite3_finalize(checkpoint);
    sqlite3_close(other);
    // The log has been truncated by now, so this read also shows that the library copes with a log
    // reset by another connection.
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed").cycle, 9);
}

#ifndef _WIN32
// A child made by fork after its parent read keeps using the library.
TEST_F(EngsimTest, ForkedChildReadsAfterItsParent)
{
    MakeProject(kProjectText);
    Connect();
    Open("Boiler.PDL");
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed").cycle, 2);
    // The child inherits a copy of the library's state with the picture open. SQLite does not
    // allow a connection to be carried across a fork, so this is more than an ordinary second
    // read.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ApiErrorRecord err{};
        LinkRecord link{};
        // The API is called directly because a failure recorded by GetLink would stay in the
        // child's copy of the test framework. The exit code is what reaches the parent.
        bool read =
            api->PDLCSGetLink(project.c_str(), "Boiler.PDL", "Pump1", "Speed", &link, &err) && link.UpdateCycle == 2;
        // _exit skips destructors and exit handlers. Returning instead would run TearDown in the
        // child and delete the folder the parent still uses.
        _exit(read ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    // The parent reads once more, since the child's work or its end could have disturbed locks on
    // the shared file.
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed").cycle, 2);
}
#endif  // Windows has no fork

// A change over many links of a picture that stays locked waits once, not once per link.
TEST_F(EngsimTest, PictureThatStaysLockedIsWaitedForOnce)
{
    SetVariable("ENGSIM_BUSY_MS", "200");
    MakeProject(kProjectText);
    Connect();
    Open("Boiler.PDL");
    Open("Empty.PDL");
    const char* p = project.c_str();
    LinkRecord link = MakeLinkRecord({1, 4, "X"});
    ApiErrorRecord err{};
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((pictures + "/Boiler.PDL").c_str(), &other), SQLITE_OK);
    // An ASSERT inside a lambda returns from the lambda only, so a failed hold or release is
    // recorded but the test runs on.
    auto hold = [&] { ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK); };
    auto release = [&] { ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK); };

    hold();
    EXPECT_TRUE(Failed(api->PDLCSSetLink(p, "Boiler.PDL", "Pump1", "Speed", &link, &err), err, ENGSIM_E_BUSY,
                       "the picture is locked by another connection (waited "));
    EXPECT_GE(Waited(err), 200);
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Color"), (Link{3, 5, ""}));  // reading goes on
    // Every later write fails at once, and says so.
    const std::string atOnce = "(waited 0 ms, as an earlier call waited ";
    // Color was not part of the call that waited. Its immediate failure shows that the wait is
    // remembered for the picture and not for the single link.
    EXPECT_TRUE(Failed(api->PDLCSSetLink(p, "Boiler.PDL", "Pump1", "Color", &link, &err), err, ENGSIM_E_BUSY, atOnce));
    EXPECT_TRUE(
        Failed(api->PDLCSSetPropertyEx(p, "Boiler.PDL", "Pump1", "Text", "X", &err), err, ENGSIM_E_BUSY, atOnce));
    EXPECT_TRUE(Failed(api->PDLCSSave(p, "Boiler.PDL", &err), err, ENGSIM_E_BUSY, "(waited 0 ms"));
    // Another picture is not affected.
    ASSERT_TRUE(api->PDLCSSave(p, "Empty.PDL", &err)) << err.text;

    // Once a write gets through, the next lock is waited for again.
    release();
    SetLink("Boiler.PDL", "Pump1", "Speed", {1, 4, "X"});
    hold();
    EXPECT_TRUE(Failed(api->PDLCSSetLink(p, "Boiler.PDL", "Pump1", "Speed", &link, &err), err, ENGSIM_E_BUSY,
                       "locked by another connection"));
    EXPECT_GE(Waited(err), 200);
    release();

    // A wait of 0: fails at once, from the first call on.
    SetVariable("ENGSIM_BUSY_MS", "0");
    // A successful write comes first here as well, to end the memory of the previous wait. The
    // closing parenthesis in the text expected below then proves that the 0 ms comes from the
    // setting and not from an earlier call.
    SetLink("Boiler.PDL", "Pump1", "Speed", {1, 5, "Y"});
    hold();
    EXPECT_TRUE(Failed(api->PDLCSSetLink(p, "Boiler.PDL", "Pump1", "Speed", &link, &err), err, ENGSIM_E_BUSY,
                       "locked by another connection (waited 0 ms)"));
    release();
    sqlite3_close(other);
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"), (Link{1, 5, "Y"}));
}

// Must stay at 100 or less: WriteRounds stores round * 100 + i as the cycle, and more properties
// would let values of neighbouring rounds coincide.
constexpr int kProperties = 40;
constexpr int kRounds = 25;
// On Windows the dying process ends with this very code; on POSIX Wait translates death by SIGKILL
// into it. The crash test can therefore compare one value on both systems.
constexpr int kCrashed = 137;  // the exit code that stands for a crash

// One writer process: its own connection, its own object, written round after round.
int WriteRounds(Api& api, const std::string& project, const std::string& object)
{
    ApiErrorRecord err{};
    const char* p = project.c_str();
    if (!api.DMConnectA("c:\\", 0, nullptr, &err) || !api.PDLCSGetOleAppPtr(0, &err) ||
        !api.PDLCSOpenEx(p, "Shared.PDL", 0, &err))
        return 1;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kProperties; ++i) {
            std::string property = std::string("P") + std::to_string(i);
            LinkRecord link = MakeLinkRecord({1, round * 100 + i, object + std::to_string(round)});
            LinkRecord back{};
            if (!api.PDLCSSetLink(p, "Shared.PDL", object.c_str(), property.c_str(), &link, &err)) return 2;
            // No other process writes this object, so a cycle that differs right after the write
            // means that the write was lost or went astray.
            if (!api.PDLCSGetLink(p, "Shared.PDL", object.c_str(), property.c_str(), &back, &err) ||
                back.UpdateCycle != link.UpdateCycle)
                return 3;
        }
        // Busy is tolerated for the save alone, because the other writer may hold the picture at
        // that moment and the links are already written by PDLCSSetLink. A busy PDLCSSetLink still
        // ends the process with 2.
        if (!api.PDLCSSave(p, "Shared.PDL", &err) && err.E1 != ENGSIM_E_BUSY) return 4;
    }
    return api.PDLCSClose(p, "Shared.PDL", &err) ? 0 : 5;
}

// A writer that dies right after writing a link, neither saved nor closed.
int WriteAndCrash(Api& api, const std::string& project)
{
    ApiErrorRecord err{};
    LinkRecord link = MakeLinkRecord({2, 7, "Crash"});
    const char* p = project.c_str();
    if (api.DMConnectA("c:\\", 0, nullptr, &err) && api.PDLCSGetOleAppPtr(0, &err) &&
        api.PDLCSOpenEx(p, "Boiler.PDL", 0, &err) && api.PDLCSSetLink(p, "Boiler.PDL", "Pump1", "Speed", &link, &err)) {
#ifdef _WIN32
        TerminateProcess(GetCurrentProcess(), kCrashed);
#else
        // SIGKILL cannot be caught, so no handler, destructor or library cleanup gets a chance to
        // finish the write. Reaching the return below means that an earlier step failed, and 1
        // cannot be mistaken for kCrashed.
        raise(SIGKILL);
#endif
    }
    return 1;
}

// What another process does: "crash", or write the object named.
int RunRole(Api& api, const std::string& project, const std::string& role)
{
    return role == "crash" ? WriteAndCrash(api, project) : WriteRounds(api, project, role);
}

// Other processes of this test, which all begin at Go. On POSIX they are
// forked; on Windows they are this test program again, started suspended,
// running ChildProcess.Run with ENGSIM_TEST_CHILD naming the role.
class Children {
public:
#ifdef _WIN32
    // The API and the project go unused: the child loads its own libraries and finds the project
    // through ENGSIM_PROJECTS, which MakeProject has set and the child inherits.
    void Start(Api&, const std::string&, const std::string& role)
    {
        std::string command = NativePath(kBinDir + "/engsim_tests.exe");
        // Quotes keep a program path with spaces together as one argument.
        command.insert(0, 1, '"');
        command += "\" --gtest_filter=ChildProcess.Run";
        SetVariable("ENGSIM_TEST_CHILD", role);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                      nullptr, &startup, &process);
        // The child received its copy of the environment when it was created, so the role can go.
        // It is cleared before the assertion, which would otherwise leave it set for later tests
        // if the start failed.
        ClearVariable("ENGSIM_TEST_CHILD");
        ASSERT_TRUE(started) << GetLastError();
        processes_.push_back(process);
    }

    void Go()
    {
        for (const PROCESS_INFORMATION& process : processes_) ResumeThread(process.hThread);
    }

    // Codes come back in the order of the Start calls. Go must have been called, as a suspended
    // child would be waited for without end.
    std::vector<int> Wait()
    {
        std::vector<int> codes;
        for (const PROCESS_INFORMATION& process : processes_) {
            DWORD code = 0;
            WaitForSingleObject(process.hProcess, INFINITE);
            GetExitCodeProcess(process.hProcess, &code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            codes.push_back(static_cast<int>(code));
        }
        processes_.clear();
        return codes;
    }

private:
    std::vector<PROCESS_INFORMATION> processes_;
#else
    Children()
    {
        // The pipe carries no data; it is a gate on which the children block until its write end
        // is closed.
        EXPECT_EQ(pipe(start_), 0);
    }

    void Start(Api& api, const std::string& project, const std::string& role)
    {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child must give up its inherited write end, or its own read would wait for an
            // end of file that cannot come.
            close(start_[1]);
            char go;
            // Blocks until Go. End of file makes read return 0, which is the normal start signal,
            // so only a negative result counts as an error.
            if (read(start_[0], &go, 1) < 0) _exit(9);
            _exit(RunRole(api, project, role));
        }
        children_.push_back(child);
    }

    void Go()
    {
        close(start_[0]);
        // This closes the last write end, and end of file reaches all waiting children together. A
        // written byte would wake just one of them. Every Start must therefore come before Go.
        close(start_[1]);  // all start now
    }

    std::vector<int> Wait()
    {
        std::vector<int> codes;
        for (pid_t child : children_) {
            int status = 0;
            EXPECT_EQ(waitpid(child, &status, 0), child);
            // A normal exit gives its code, SIGKILL gives kCrashed, and any other end gives the
            // negated status, which matches no code a test expects.
            codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status)
                            : WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? kCrashed
                                                                                 : -status);
        }
        children_.clear();
        return codes;
    }

private:
    int start_[2] = {-1, -1};
    std::vector<pid_t> children_;
#endif
};

TEST_F(EngsimTest, TwoProcessesWritingOnePictureLoseNothing)
{
    std::string text = "project \"P.mcp\"\npicture \"Shared.PDL\"\n";
    for (const char* object : {"A", "B"}) {
        text += std::string("  object \"") + object + "\"\n";
        for (int i = 0; i < kProperties; ++i)
            text += std::string("    property \"P") + std::to_string(i) + "\" type 1 cycle 2\n";
    }
    MakeProject(text);
    Children writers;
    // The writers are forked before this process connects or opens anything, so each makes its own
    // connection.
    for (const char* object : {"A", "B"}) writers.Start(*api, project, object);
    writers.Go();
    EXPECT_EQ(writers.Wait(), (std::vector<int>{0, 0}));

    Connect();
    Open("Shared.PDL");
    // Only the last round may remain. With 25 rounds that is round 24, so property P7 of object B
    // must hold type 1, cycle 2407 and tag "B24".
    for (const char* object : {"A", "B"})
        for (int i = 0; i < kProperties; ++i)
            EXPECT_EQ(GetLink("Shared.PDL", object, (std::string("P") + std::to_string(i)).c_str()),
                      (Link{1, (kRounds - 1) * 100 + i, object + std::to_string(kRounds - 1)}));
    sqlite3* db = nullptr;
    sqlite3_stmt* check = nullptr;
    sqlite3_open_v2((pictures + "/Shared.PDL").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    // An intact database answers with a single row reading "ok"; otherwise the rows describe the
    // damage.
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
}

TEST_F(EngsimTest, WrittenLinkSurvivesACrashOfTheWriter)
{
    MakeProject(kProjectText);
    Children writer;
    writer.Start(*api, project, "crash");
    writer.Go();
    // This code is possible only after PDLCSSetLink succeeded in the child, so the test cannot go
    // on with a link that was not written.
    ASSERT_EQ(writer.Wait(), std::vector<int>{kCrashed});
    Connect();
    Open("Boiler.PDL");
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"), (Link{2, 7, "Crash"}));
}

#ifdef _WIN32
// The child processes of the tests above; does nothing in a test run of its own.
TEST(ChildProcess, Run)
{
    const char* role = std::getenv("ENGSIM_TEST_CHILD");
    const char* project = std::getenv("ENGSIM_PROJECTS");
    if (!role || !project) GTEST_SKIP() << "runs only as a child process of the storage tests";
    Api api;
    // _exit does not flush stdio buffers, so output printed so far would be lost. Leaving through
    // _exit also makes the role's result the exit code, in place of the test framework's own.
    std::fflush(stdout);
    _exit(RunRole(api, project, role));
}
#endif

}  // namespace
}  // namespace engsim_test

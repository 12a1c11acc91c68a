// Picture files under pressure: read-only, held by another connection,
// written by two processes at once, and a writer that crashes.
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/engsim/support.h"

namespace engsim_test {
namespace {

std::vector<std::string> FileNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(EngsimTest, ReadOnlyPictureIsReadButNeverWritten) {
    MakeProject(kProjectText);
    std::string file = pictures + "/Boiler.PDL";
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    std::string bytes = ReadText(file);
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
    ASSERT_TRUE(api->PDLCSClose(p, "Boiler.PDL", &err));
    EXPECT_EQ(ReadText(file), bytes);
    EXPECT_EQ(FileNames(pictures), files);
}

// The wait for the picture, in milliseconds, from the error text "(waited N ms".
long Waited(const ApiErrorRecord& err) {
    const char* at = std::strstr(err.text, "(waited ");
    return at ? std::strtol(at + 8, nullptr, 10) : -1;
}

TEST_F(EngsimTest, PictureHeldByAnotherConnectionFailsAfterABoundedWait) {
    setenv("ENGSIM_BUSY_MS", "100", 1);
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
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed").cycle, 2);
    EXPECT_TRUE(Failed(api->PDLCSSetLink(p, "Boiler.PDL", "Pump1", "Speed", &link, &err), err, ENGSIM_E_BUSY,
                       "locked by another connection"));
    EXPECT_EQ(err.E2 & 0xFF, static_cast<uint32_t>(SQLITE_BUSY));
    EXPECT_GE(Waited(err), 100);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    SetLink("Boiler.PDL", "Pump1", "Speed", {1, 4, "X"});
    sqlite3_close(other);

    // A connection that keeps the file to itself: even opening fails.
    ASSERT_TRUE(api->PDLCSClose(p, "Boiler.PDL", &err));
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    err = {};
    EXPECT_TRUE(Failed(api->PDLCSOpenEx(p, "Boiler.PDL", 0, &err), err, ENGSIM_E_BUSY, "locked"));
    sqlite3_close(other);
    Open("Boiler.PDL");
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"), (Link{1, 4, "X"}));
}

// Reads in a row share a read transaction: another connection's commit is
// seen by the very next call all the same, and a caller that stops calling
// keeps no other connection from completing its checkpoint.
TEST_F(EngsimTest, ReadsSeeOtherCommitsAtOnceAndLetOthersCheckpoint) {
    MakeProject(kProjectText);
    Connect();
    Open("Boiler.PDL");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((pictures + "/Boiler.PDL").c_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    for (int cycle : {7, 9}) {
        EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Color").cycle, 5);
        EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed").cycle, cycle == 7 ? 2 : 7);
        const std::string update = "UPDATE property SET update_cycle = " + std::to_string(cycle) +
                                   " WHERE name = CAST('Speed' AS BLOB)"
                                   " AND object = (SELECT id FROM object WHERE name = CAST('Pump1' AS BLOB))";
        ASSERT_EQ(sqlite3_exec(other, update.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed").cycle, cycle);
    }
    sqlite3_stmt* checkpoint = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &checkpoint, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(checkpoint), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(checkpoint, 0), 0) << "the checkpoint was kept from completing";
    sqlite3_finalize(checkpoint);
    sqlite3_close(other);
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed").cycle, 9);
}

// A child made by fork after its parent read keeps using the library.
TEST_F(EngsimTest, ForkedChildReadsAfterItsParent) {
    MakeProject(kProjectText);
    Connect();
    Open("Boiler.PDL");
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed").cycle, 2);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ApiErrorRecord err{};
        LinkRecord link{};
        bool read = api->PDLCSGetLink(project.c_str(), "Boiler.PDL", "Pump1", "Speed", &link, &err) &&
                    link.UpdateCycle == 2;
        _exit(read ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed").cycle, 2);
}

// A change over many links of a picture that stays locked waits once, not once per link.
TEST_F(EngsimTest, PictureThatStaysLockedIsWaitedForOnce) {
    setenv("ENGSIM_BUSY_MS", "200", 1);
    MakeProject(kProjectText);
    Connect();
    Open("Boiler.PDL");
    Open("Empty.PDL");
    const char* p = project.c_str();
    LinkRecord link = MakeLinkRecord({1, 4, "X"});
    ApiErrorRecord err{};
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((pictures + "/Boiler.PDL").c_str(), &other), SQLITE_OK);
    auto hold = [&] { ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK); };
    auto release = [&] { ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK); };

    hold();
    EXPECT_TRUE(Failed(api->PDLCSSetLink(p, "Boiler.PDL", "Pump1", "Speed", &link, &err), err, ENGSIM_E_BUSY,
                       "the picture is locked by another connection (waited "));
    EXPECT_GE(Waited(err), 200);
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Color"), (Link{3, 5, ""}));  // reading goes on
    // Every later write fails at once, and says so.
    const std::string atOnce = "(waited 0 ms, as an earlier call waited ";
    EXPECT_TRUE(Failed(api->PDLCSSetLink(p, "Boiler.PDL", "Pump1", "Color", &link, &err), err, ENGSIM_E_BUSY, atOnce));
    EXPECT_TRUE(Failed(api->PDLCSSetPropertyEx(p, "Boiler.PDL", "Pump1", "Text", "X", &err), err, ENGSIM_E_BUSY,
                       atOnce));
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
    setenv("ENGSIM_BUSY_MS", "0", 1);
    SetLink("Boiler.PDL", "Pump1", "Speed", {1, 5, "Y"});
    hold();
    EXPECT_TRUE(Failed(api->PDLCSSetLink(p, "Boiler.PDL", "Pump1", "Speed", &link, &err), err, ENGSIM_E_BUSY,
                       "locked by another connection (waited 0 ms)"));
    release();
    sqlite3_close(other);
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"), (Link{1, 5, "Y"}));
}

constexpr int kProperties = 40;
constexpr int kRounds = 25;

// One writer process: its own connection, its own object, written round after round.
int WriteRounds(Api& api, const std::string& project, const std::string& object, int start) {
    char go;
    if (read(start, &go, 1) < 0) return 9;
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
            if (!api.PDLCSGetLink(p, "Shared.PDL", object.c_str(), property.c_str(), &back, &err) ||
                back.UpdateCycle != link.UpdateCycle)
                return 3;
        }
        if (!api.PDLCSSave(p, "Shared.PDL", &err) && err.E1 != ENGSIM_E_BUSY) return 4;
    }
    return api.PDLCSClose(p, "Shared.PDL", &err) ? 0 : 5;
}

TEST_F(EngsimTest, TwoProcessesWritingOnePictureLoseNothing) {
    std::string text = "project \"P.mcp\"\npicture \"Shared.PDL\"\n";
    for (const char* object : {"A", "B"}) {
        text += std::string("  object \"") + object + "\"\n";
        for (int i = 0; i < kProperties; ++i) text += std::string("    property \"P") + std::to_string(i) + "\" type 1 cycle 2\n";
    }
    MakeProject(text);
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            close(start[1]);
            _exit(WriteRounds(*api, project, w == 0 ? "A" : "B", start[0]));
        }
    }
    close(start[0]);
    close(start[1]);  // both start now
    for (pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
    }

    Connect();
    Open("Shared.PDL");
    for (const char* object : {"A", "B"})
        for (int i = 0; i < kProperties; ++i)
            EXPECT_EQ(GetLink("Shared.PDL", object, (std::string("P") + std::to_string(i)).c_str()),
                      (Link{1, (kRounds - 1) * 100 + i, object + std::to_string(kRounds - 1)}));
    sqlite3* db = nullptr;
    sqlite3_stmt* check = nullptr;
    sqlite3_open_v2((pictures + "/Shared.PDL").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
}

TEST_F(EngsimTest, WrittenLinkSurvivesACrashOfTheWriter) {
    MakeProject(kProjectText);
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ApiErrorRecord err{};
        LinkRecord link = MakeLinkRecord({2, 7, "Crash"});
        const char* p = project.c_str();
        if (api->DMConnectA("c:\\", 0, nullptr, &err) && api->PDLCSGetOleAppPtr(0, &err) &&
            api->PDLCSOpenEx(p, "Boiler.PDL", 0, &err) &&
            api->PDLCSSetLink(p, "Boiler.PDL", "Pump1", "Speed", &link, &err))
            raise(SIGKILL);  // neither saved nor closed
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer status " << status;
    Connect();
    Open("Boiler.PDL");
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"), (Link{2, 7, "Crash"}));
}

}  // namespace
}  // namespace engsim_test

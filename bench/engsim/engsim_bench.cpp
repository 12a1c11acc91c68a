// What the stand-in costs: a full walk over a generated project through the
// two libraries, per call kind, against the same statements run straight on
// SQLite; ends with a table of the two and their ratio, and the whole raw walk
// beside its floor (BM_Floor). Options of our own
// come before the benchmark library's:
//   --folder F   where to generate the project (/tmp)
//   --pictures N --objects M --properties K   its size (200 x 50 x 40)
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/engsim/raw_walk.h"
#include "engsim/src/schema.h"
#include "engsim/src/store.h"
#include "engsim/tool/generate.h"

namespace engsim_bench {
namespace {

const std::string kBinDir = ENGSIM_BIN_DIR;
constexpr int32_t kFromCycle = 2;  // "500 ms"
// A code no generated link carries, so that walking there and back changes
// the same links every time.
constexpr int32_t kToCycle = 16;

int64_t Nanoseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

template <typename Call>
void Count(CallKind kind, WalkCounts* counts, Call call)
{
    auto start = std::chrono::steady_clock::now();
    if (!call()) ++counts->failures;
    counts->nanoseconds[kind] += Nanoseconds(start);
    ++counts->calls[kind];
}

std::string_view Column(sqlite3_stmt* statement, int index)
{
    const void* data = sqlite3_column_blob(statement, index);
    return {static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(statement, index))};
}

void Bind(sqlite3_stmt* statement, int index, const std::string& bytes)
{
    sqlite3_bind_blob(statement, index, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_STATIC);
}

// The stand-in's statements for one picture, run bare: the yardstick. Each
// changed link is committed on its own; with shareReads, the reads between two
// writes share one read transaction (the least that promise needs), else each
// read is a transaction of its own.
void SqliteWalkPicture(const std::string& file, int32_t fromCycle, int32_t toCycle, WalkCounts* counts,
                       bool shareReads = false)
{
    sqlite3* db = nullptr;
    enum { kObjectsSql, kPropertiesSql, kGetLinkSql, kSetLinkSql, kCheckpointSql, kStatements };
    sqlite3_stmt* statements[kStatements] = {};
    const char* text[kStatements] = {engsim::schema::kObjects, engsim::schema::kProperties, engsim::schema::kGetLink,
                                     engsim::schema::kSetLink, engsim::schema::kCheckpoint};
    auto prepare = [&](int which) {
        if (!statements[which])
            sqlite3_prepare_v3(db, text[which], -1, SQLITE_PREPARE_PERSISTENT, &statements[which], nullptr);
        return statements[which];
    };

    Count(kOpen, counts, [&] {
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, engsim::kBusyTimeoutMs);
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, engsim::schema::kApplicationIdQuery, -1, &query, nullptr);
        bool picture =
            sqlite3_step(query) == SQLITE_ROW && sqlite3_column_int(query, 0) == engsim::schema::kApplicationId;
        sqlite3_finalize(query);
        return rc == SQLITE_OK && picture &&
               sqlite3_exec(db, engsim::schema::kConnectionSettings, nullptr, nullptr, nullptr) == SQLITE_OK;
    });
    bool reading = false;
    auto read = [&] {
        if (shareReads && !reading) reading = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    auto write = [&] {
        if (reading) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        reading = false;
    };
    std::vector<std::string> objects, properties;
    Count(kEnumObjects, counts, [&] {
        read();
        sqlite3_stmt* s = prepare(kObjectsSql);
        while (sqlite3_step(s) == SQLITE_ROW) objects.emplace_back(Column(s, 0));
        return sqlite3_reset(s) == SQLITE_OK;
    });
    for (const std::string& object : objects) {
        properties.clear();
        Count(kEnumProperties, counts, [&] {
            read();
            sqlite3_stmt* s = prepare(kPropertiesSql);
            Bind(s, 1, object);
            while (sqlite3_step(s) == SQLITE_ROW) properties.emplace_back(Column(s, 0));
            return sqlite3_reset(s) == SQLITE_OK;
        });
        for (const std::string& property : properties) {
            LinkRecord link{};
            Count(kGetLink, counts, [&] {
                read();
                sqlite3_stmt* s = prepare(kGetLinkSql);
                Bind(s, 1, object);
                Bind(s, 2, property);
                bool found = sqlite3_step(s) == SQLITE_ROW;
                if (found) {
                    link.LinkType = sqlite3_column_int(s, 0);
                    link.UpdateCycle = sqlite3_column_int(s, 1);
                    std::string_view tag = Column(s, 2);
                    std::memset(link.TagName, 0, sizeof link.TagName);
                    std::memcpy(link.TagName, tag.data(), std::min(tag.size(), sizeof link.TagName - 1));
                }
                sqlite3_reset(s);
                return found;
            });
            if (link.UpdateCycle != fromCycle || (link.LinkType != 1 && link.LinkType != 2)) continue;
            Count(kSetLink, counts, [&] {
                write();
                sqlite3_stmt* s = prepare(kSetLinkSql);
                Bind(s, 1, object);
                Bind(s, 2, property);
                sqlite3_bind_int(s, 3, link.LinkType);
                sqlite3_bind_int(s, 4, toCycle);
                sqlite3_bind_blob(s, 5, link.TagName, static_cast<int>(strnlen(link.TagName, 256)), SQLITE_STATIC);
                bool written = sqlite3_step(s) == SQLITE_DONE && sqlite3_changes(db) == 1;
                sqlite3_reset(s);
                return written;
            });
            ++counts->changed;
        }
    }
    Count(kSave, counts, [&] {
        write();
        sqlite3_stmt* s = prepare(kCheckpointSql);
        bool done = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == 0;
        sqlite3_reset(s);
        return done;
    });
    Count(kClose, counts, [&] {
        for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
        return sqlite3_close(db) == SQLITE_OK;
    });
}

long ResidentKilobytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Walks there and back in turn, so that every walk changes the same links.
int32_t From(int iteration)
{
    return iteration % 2 ? kToCycle : kFromCycle;
}
int32_t To(int iteration)
{
    return iteration % 2 ? kFromCycle : kToCycle;
}

// The time this thread ran, in the process and in the system: steadier than
// the wall clock on a machine busy with other work.
int64_t CpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

WalkCounts standInCounts, sqliteCounts;
int64_t browseNanoseconds = 0, browseCpuNanoseconds = 0, browsePictures = 0;
int64_t giveBackNanoseconds = 0, giveBackCpuNanoseconds = 0;
long browseFiles = 0;

// Each picture is walked by the stand-in and by bare SQLite in turn, the
// second walking back what the first changed, so that both meet the same
// data and the same load of the machine. Every call is timed.
void BM_PerCall(benchmark::State& state)
{
    RawWalker walker(kBinDir);
    if (!walker.ok()) return state.SkipWithError(walker.error().c_str());
    std::string folder = walker.project().substr(0, walker.project().rfind('/')) + "/GraCS/";
    std::vector<std::string> pictures = walker.Pictures();
    int iteration = 0;
    for (auto _ : state) {
        bool standInFirst = iteration++ % 2 == 0;
        for (const std::string& picture : pictures) {
            if (standInFirst) {
                walker.WalkPicture(picture, kFromCycle, kToCycle, &standInCounts, true);
                SqliteWalkPicture(folder + picture, kToCycle, kFromCycle, &sqliteCounts);
            } else {
                SqliteWalkPicture(folder + picture, kFromCycle, kToCycle, &sqliteCounts);
                walker.WalkPicture(picture, kToCycle, kFromCycle, &standInCounts, true);
            }
        }
    }
    for (int kind = 0; kind < kCallKinds; ++kind)
        state.counters[std::string(kCallKindNames[kind]) + "_ratio"] =
            static_cast<double>(standInCounts.nanoseconds[kind]) / static_cast<double>(sqliteCounts.nanoseconds[kind]);
    state.counters["failures"] = static_cast<double>(standInCounts.failures + sqliteCounts.failures);
}

// The whole raw walk against its floor: the same work straight on SQLite,
// one commit per changed link, the reads between two writes sharing one read
// transaction. Picture by picture in turns, the side that goes first changing
// every picture; wall and CPU time of each side, added up.
struct Totals {
    int64_t wall = 0, cpu = 0;
};
Totals rawTotals, floorTotals;

// The whole process's CPU time: the stand-in ends idle reads on a thread of its own.
int64_t ProcessCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

template <typename Walk>
void Timed(Totals* totals, Walk walk)
{
    int64_t cpuStart = ProcessCpuNanoseconds();
    auto start = std::chrono::steady_clock::now();
    walk();
    totals->wall += Nanoseconds(start);
    totals->cpu += ProcessCpuNanoseconds() - cpuStart;
}

void BM_Floor(benchmark::State& state)
{
    RawWalker walker(kBinDir);
    if (!walker.ok()) return state.SkipWithError(walker.error().c_str());
    std::string folder = walker.project().substr(0, walker.project().rfind('/')) + "/GraCS/";
    std::vector<std::string> pictures = walker.Pictures();
    WalkCounts raw, bare;
    int turn = 0;
    for (auto _ : state) {
        for (const std::string& picture : pictures) {
            auto rawWalk = [&](int32_t from, int32_t to) {
                Timed(&rawTotals, [&] { walker.WalkPicture(picture, from, to, &raw); });
            };
            auto floorWalk = [&](int32_t from, int32_t to) {
                Timed(&floorTotals, [&] { SqliteWalkPicture(folder + picture, from, to, &bare, true); });
            };
            if (turn++ % 2 == 0) {
                rawWalk(kFromCycle, kToCycle);
                floorWalk(kToCycle, kFromCycle);
            } else {
                floorWalk(kFromCycle, kToCycle);
                rawWalk(kToCycle, kFromCycle);
            }
        }
    }
    state.counters["failures"] = static_cast<double>(raw.failures + bare.failures);
    state.counters["changed"] = static_cast<double>(raw.changed);
}

void PrintFloor()
{
    if (rawTotals.wall == 0) return;
    auto seconds = [](int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e9; };
    std::printf("\n%-44s %10s %10s\n", "whole walk, all iterations", "wall s", "CPU s");
    std::printf("%-44s %10.3f %10.3f\n", "raw walk through the libraries", seconds(rawTotals.wall),
                seconds(rawTotals.cpu));
    std::printf("%-44s %10.3f %10.3f\n", "floor: SQLite, a commit per changed link", seconds(floorTotals.wall),
                seconds(floorTotals.cpu));
    std::printf("%-44s %10.2f %10.2f\n", "raw walk / floor",
                static_cast<double>(rawTotals.wall) / static_cast<double>(floorTotals.wall),
                static_cast<double>(rawTotals.cpu) / static_cast<double>(floorTotals.cpu));
}

void PrintPerCall()
{
    if (standInCounts.calls[kGetLink] == 0 && browsePictures == 0) return;
    std::printf("\n%-16s %12s %14s %12s %8s\n", "call kind", "calls", "stand-in ns", "SQLite ns", "ratio");
    for (int kind = 0; kind < kCallKinds && standInCounts.calls[kGetLink] != 0; ++kind) {
        double standIn =
            static_cast<double>(standInCounts.nanoseconds[kind]) / static_cast<double>(standInCounts.calls[kind]);
        double bare =
            static_cast<double>(sqliteCounts.nanoseconds[kind]) / static_cast<double>(sqliteCounts.calls[kind]);
        std::printf("%-16s %12lld %14.0f %12.0f %8.2f\n", kCallKindNames[kind],
                    static_cast<long long>(standInCounts.calls[kind]), standIn, bare, standIn / bare);
    }
    if (browsePictures)
        std::printf(
            "%-16s %12lld %14.0f   (open + enumerate objects, never closed; %.0f ns of CPU; %ld files open at most)\n",
            "browse", static_cast<long long>(browsePictures),
            static_cast<double>(browseNanoseconds) / static_cast<double>(browsePictures),
            static_cast<double>(browseCpuNanoseconds) / static_cast<double>(browsePictures), browseFiles);
    if (browsePictures)
        std::printf("%-16s %12lld %14.0f   (the same pictures given back at the end, per picture; %.0f ns of CPU)\n",
                    "give back", static_cast<long long>(browsePictures),
                    static_cast<double>(giveBackNanoseconds) / static_cast<double>(browsePictures),
                    static_cast<double>(giveBackCpuNanoseconds) / static_cast<double>(browsePictures));
}

long OpenFiles()
{
    long files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++files;
    return files;
}

// Choosing picture after picture as a browsing caller does: open and
// enumerate the objects, never close. Every picture is given back at the end
// of each round, when the walker goes.
void BM_Browse(benchmark::State& state)
{
    for (auto _ : state) {
        auto walker = std::make_unique<RawWalker>(kBinDir);
        if (!walker->ok()) return state.SkipWithError(walker->error().c_str());
        std::vector<std::string> pictures = walker->Pictures();
        std::vector<std::string> objects;
        for (const std::string& picture : pictures) {
            objects.clear();
            int64_t cpuStart = CpuNanoseconds();
            auto start = std::chrono::steady_clock::now();
            bool listed = walker->ListObjects(picture, &objects);
            browseNanoseconds += Nanoseconds(start);
            browseCpuNanoseconds += CpuNanoseconds() - cpuStart;
            ++browsePictures;
            if (!listed) state.SkipWithError(("cannot list " + picture).c_str());
        }
        browseFiles = std::max(browseFiles, OpenFiles());
        int64_t cpuStart = CpuNanoseconds();
        auto start = std::chrono::steady_clock::now();
        walker.reset();  // gives every picture back
        giveBackNanoseconds += Nanoseconds(start);
        giveBackCpuNanoseconds += CpuNanoseconds() - cpuStart;
    }
    state.counters["open_files"] = static_cast<double>(browseFiles);
}

// The whole walk as a caller sees it, with its memory: resident size after
// the tenth picture and after the last must not differ by much.
void BM_RawWalk(benchmark::State& state)
{
    RawWalker walker(kBinDir);
    if (!walker.ok()) return state.SkipWithError(walker.error().c_str());
    std::vector<std::string> pictures = walker.Pictures();
    WalkCounts counts;
    long afterTenth = 0, afterLast = 0;
    int iteration = 0;
    for (auto _ : state) {
        counts = {};
        for (size_t i = 0; i < pictures.size(); ++i) {
            walker.WalkPicture(pictures[i], From(iteration), To(iteration), &counts);
            if (i == 9) afterTenth = ResidentKilobytes();
        }
        afterLast = ResidentKilobytes();
        ++iteration;
    }
    state.counters["pictures"] = static_cast<double>(pictures.size());
    state.counters["get_links"] = static_cast<double>(counts.calls[kGetLink]);
    state.counters["set_links"] = static_cast<double>(counts.calls[kSetLink]);
    state.counters["failures"] = static_cast<double>(counts.failures);
    state.counters["rss_growth_kb"] = static_cast<double>(afterLast - afterTenth);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

}  // namespace
}  // namespace engsim_bench

int main(int argc, char** argv)
{
    engsim::GenerateOptions options;
    options.pictures = 200;
    options.objects = 50;
    options.properties = 40;
    std::string parent = "/tmp";
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        int* size = option == "--pictures"     ? &options.pictures
                    : option == "--objects"    ? &options.objects
                    : option == "--properties" ? &options.properties
                                               : nullptr;
        if (size && i + 1 < argc)
            *size = std::atoi(argv[++i]);
        else if (option == "--folder" && i + 1 < argc)
            parent = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    std::string pattern = parent + "/engsim_bench_XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "engsim_bench: cannot create a folder in %s\n", parent.c_str());
        return 1;
    }
    std::string folder = pattern, error;
    auto start = std::chrono::steady_clock::now();
    if (!engsim::GenerateProject(folder, options, &error)) {
        std::fprintf(stderr, "engsim_bench: %s\n", error.c_str());
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::printf("generated %d pictures x %d objects x %d properties in %.1f s\n", options.pictures, options.objects,
                options.properties, static_cast<double>(engsim_bench::Nanoseconds(start)) / 1e9);
    setenv("ENGSIM_PROJECTS", (folder + "/Generated.mcp").c_str(), 1);

    benchmark::RegisterBenchmark("BM_Floor", engsim_bench::BM_Floor)->Iterations(2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PerCall", engsim_bench::BM_PerCall)->Iterations(2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Browse", engsim_bench::BM_Browse)->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RawWalk", engsim_bench::BM_RawWalk)->Iterations(2)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    engsim_bench::PrintPerCall();
    engsim_bench::PrintFloor();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}

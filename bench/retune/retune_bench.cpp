// What Retune's dialog adds to the engineering system's own work, as one table.
//
//   retune_bench [--rounds R] [--cells all|change|choose|startup|batch|doctor|summary|apply]
//                [--storage disk|memory|both]
//   retune_bench --cells one --pictures N --objects M --properties K   (one cell of the change)
//   retune_bench --only raw|dialog|choose [--pictures N] [--objects M] [--properties K]
//                   (one side alone, e.g. under a profiler or callgrind)
//
// Rows of the table:
//   change   a PROJECT-wide "All Properties" change from "500 ms" to "2 s":
//            the raw walk straight through the two libraries against Retune's
//            live dialog (started by a click on "Change", ended when the final
//            state is painted; its journal kept as by default), on disk (/tmp) and in a memory folder (/dev/shm;
//            on Windows on disk only, in the temporary folder);
//   choose   choosing a picture of N objects (the handler, the list filled and
//            painted) against the raw enumeration of those objects;
//   startup  Retune started as a process of its own until its window shows,
//            and the peak memory of that process;
//   batch    the same change made by retune-batch, a process of its own
//            (start and connection included; CPU time of the child), with
//            --no-journal and with the journal kept by default, against the
//            raw walk;
//   doctor   retune-batch doctor, a process of its own, against the raw walk
//            that reads every link and writes nothing;
//   summary  retune-batch summary, the same way;
//   apply    retune-batch apply of every tag link (those at "500 ms" to
//            "2 s", the others at their own cycle) with its journal, against
//            the raw walk of the change.
// Both sides of a row run in turns, on fresh copies of one generated project,
// the side that goes first changing every round. Each cell shows the median
// of the per-round ratios and their range; wall time and CPU time (of the
// process for a change, of the thread for choosing) are both shown, since the
// machine may be busy with other work. The same program runs on Windows;
// what differs there is in a few small functions at the top.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/RetuneApp.h"
#include "bench/engsim/raw_walk.h"
#include "dialog/RetuneDlg.h"
#include "framework/afxtest.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#endif

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// ---- What differs between the platforms: a few small functions.

#ifdef _WIN32
double ToSeconds(const FILETIME& time)
{
    return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime) *
           1e-7;
}
// User and system time of the whole process.
double ProcessCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    return ToSeconds(kernel) + ToSeconds(user);
}
// User and system time of the calling thread.
double ThreadCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    return ToSeconds(kernel) + ToSeconds(user);
}
double PeakMemoryMiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}
// Not measured on Windows: a child's CPU time needs its process handle.
double ChildrenCpuSeconds()
{
    return 0;
}
// The heap keeps what it was given; nothing to set.
void KeepHeapMemory() {}
// Disk only: there is no memory folder to hand, so the memory cells are left out.
std::vector<fs::path> StorageRoots(bool disk, bool)
{
    std::vector<fs::path> roots;
    if (disk) roots.push_back(fs::temp_directory_path());
    return roots;
}
// The command interpreter takes the outer quotes off a line that begins with
// one, so the whole line is quoted once more.
std::string CommandLine(const std::string& command)
{
    return "\"" + command + "\"";
}
int RunCommand(const std::string& command)
{
    return std::system(CommandLine(command).c_str());
}
constexpr const char* kNoOutput = "NUL";
FILE* StartProcess(const std::string& command)
{
    return _popen(CommandLine(command).c_str(), "r");
}
int EndProcess(FILE* pipe)
{
    return _pclose(pipe);
}
int ProcessId()
{
    return static_cast<int>(GetCurrentProcessId());
}
void SetVariable(const char* name, const std::string& value)
{
    _putenv_s(name, value.c_str());
}
void UnsetVariable(const char* name)
{
    _putenv_s(name, "");
}
#else
double CpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
double ProcessCpuSeconds()
{
    return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}
double ThreadCpuSeconds()
{
    return CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}
double PeakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}
// User and system time of the children that have ended.
double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}
// The heap keeps what it was given and serves large blocks from itself, so
// that neither side of a comparison pays page faults for memory the other
// side's allocations just gave back to the system.
void KeepHeapMemory()
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
}
// Disk and a memory folder.
std::vector<fs::path> StorageRoots(bool disk, bool memory)
{
    std::vector<fs::path> roots;
    if (disk) roots.push_back(fs::temp_directory_path());
    if (memory && fs::is_directory("/dev/shm")) roots.push_back("/dev/shm");
    return roots;
}
int RunCommand(const std::string& command)
{
    return std::system(command.c_str());
}
constexpr const char* kNoOutput = "/dev/null";
FILE* StartProcess(const std::string& command)
{
    return popen(command.c_str(), "r");
}
int EndProcess(FILE* pipe)
{
    return pclose(pipe);
}
int ProcessId()
{
    return static_cast<int>(getpid());
}
void SetVariable(const char* name, const std::string& value)
{
    setenv(name, value.c_str(), 1);
}
void UnsetVariable(const char* name)
{
    unsetenv(name);
}
#endif

fs::path g_bin;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string Quote(const std::string& text)
{
    return "\"" + text + "\"";
}

// A generated project in a folder of its own; returns its project file.
std::string Generate(const fs::path& folder, int pictures, int objects, int properties)
{
    fs::remove_all(folder);
    const std::string command = Quote((g_bin / "engsim").string()) + " generate " + Quote(folder.string()) +
                                " --pictures " + std::to_string(pictures) + " --objects " + std::to_string(objects) +
                                " --properties " + std::to_string(properties) + " --seed 7 > " + kNoOutput;
    if (RunCommand(command) != 0) {
        std::fprintf(stderr, "could not generate a project with: %s\n", command.c_str());
        std::exit(1);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".mcp") return entry.path().string();
    std::fprintf(stderr, "no project file in %s\n", folder.string().c_str());
    std::exit(1);
}

std::string FreshCopy(const std::string& projectFile, const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder.parent_path());
    fs::copy(fs::path(projectFile).parent_path(), folder, fs::copy_options::recursive);
    return (folder / fs::path(projectFile).filename()).string();
}

// Wall and CPU time of one side of one round.
struct Cost {
    double wall = 0;
    double cpu = 0;
};

template <typename Work>
Cost Measure(double (*cpuClock)(), Work work)
{
    const double cpuStart = cpuClock();
    const Clock::time_point start = Clock::now();
    work();
    return {Seconds(start), cpuClock() - cpuStart};
}

Cost RawWalk(const std::string& projectFile)
{
    SetVariable("ENGSIM_PROJECTS", projectFile);
    engsim_bench::RawWalker walker(g_bin.string());
    if (!walker.ok()) {
        std::fprintf(stderr, "raw walk: %s\n", walker.error().c_str());
        std::exit(1);
    }
    engsim_bench::WalkCounts counts;
    const Cost cost = Measure(ProcessCpuSeconds, [&] { counts = walker.Walk(2, 4); });
    if (counts.failures != 0 || counts.changed == 0) {
        std::fprintf(stderr, "raw walk: %lld links changed, %lld failures\n", static_cast<long long>(counts.changed),
                     static_cast<long long>(counts.failures));
        std::exit(1);
    }
    return cost;
}

// Opens the dialog on the project with a picture, an object and a property chosen.
struct LiveDialog {
    explicit LiveDialog(const std::string& projectFile)
    {
        SetVariable("ENGSIM_PROJECTS", projectFile);
        theApp.m_pMainWnd = &dialog;
        dialog.Create();
        ui = std::make_unique<afxtest::Driver>(dialog);
    }
    ~LiveDialog()
    {
        dialog.DisconnectProject();
        theApp.m_pMainWnd = nullptr;
    }
    LiveDialog(const LiveDialog&) = delete;
    LiveDialog& operator=(const LiveDialog&) = delete;
    CRetuneDlg dialog;
    std::unique_ptr<afxtest::Driver> ui;
};

void PrepareChange(afxtest::Driver& ui)
{
    ui.Choose(IDC_PICTURE, ui.Items(IDC_PICTURE).front());
    ui.Choose(IDC_OBJECTS, ui.Items(IDC_OBJECTS).front());
    ui.Choose(IDC_PROPERTIES, ui.Items(IDC_PROPERTIES).front());
    ui.Choose(IDC_FROM_CYCLE, "500 ms");
    ui.Choose(IDC_TO_CYCLE, "2 s");
    ui.Choose(IDC_SCOPE, "PROJECT");
    ui.Choose(IDC_PROPERTY_FILTER, "All Properties");
}

Cost DialogRun(const std::string& projectFile)
{
    LiveDialog live(projectFile);
    afxtest::Driver& ui = *live.ui;
    PrepareChange(ui);
    return Measure(ProcessCpuSeconds, [&] {
        ui.Click(IDC_CHANGE);
        afxtest::ProcessEvents();  // the final state is painted
    });
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The ratios of the rounds (Retune's side over the raw side), for wall and CPU time.
struct Ratios {
    std::vector<double> wall, cpu;
    std::vector<double> rawWall, retuneWall;
    void Add(const Cost& raw, const Cost& retune)
    {
        wall.push_back(retune.wall / raw.wall);
        cpu.push_back(retune.cpu / raw.cpu);
        rawWall.push_back(raw.wall);
        retuneWall.push_back(retune.wall);
    }
};

std::string Spread(const std::vector<double>& values)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", Median(values),
                  *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
    return text;
}

void PrintHeader()
{
    std::printf("%-34s %12s %12s %24s %24s\n", "cell", "raw (s)", "Retune (s)", "wall ratio (range)",
                "CPU ratio (range)");
}

void PrintRow(const std::string& cell, const Ratios& ratios, double scale, const char* unit)
{
    char raw[32], retune[32];
    std::snprintf(raw, sizeof raw, "%.3f%s", Median(ratios.rawWall) * scale, unit);
    std::snprintf(retune, sizeof retune, "%.3f%s", Median(ratios.retuneWall) * scale, unit);
    std::printf("%-34s %12s %12s %24s %24s\n", cell.c_str(), raw, retune, Spread(ratios.wall).c_str(),
                Spread(ratios.cpu).c_str());
    std::fflush(stdout);
}

// Both sides in turns, the one that goes first changing every round.
Ratios InTurns(int rounds, const std::function<Cost()>& raw, const std::function<Cost()>& retune)
{
    Ratios ratios;
    for (int round = 0; round < rounds; ++round) {
        Cost rawCost, retuneCost;
        if (round % 2 == 0) {
            rawCost = raw();
            retuneCost = retune();
        } else {
            retuneCost = retune();
            rawCost = raw();
        }
        ratios.Add(rawCost, retuneCost);
    }
    return ratios;
}

// The journals that the dialog and retune-batch keep by default go where the
// cell's files are, on the same storage.
void KeepJournalsIn(const fs::path& folder)
{
    SetVariable("XDG_STATE_HOME", folder.string());
    SetVariable("LOCALAPPDATA", folder.string());
}

void ChangeCell(const fs::path& root, const std::string& label, int pictures, int objects, int properties, int rounds)
{
    const fs::path work = root / ("retune-bench-" + std::to_string(ProcessId()));
    const std::string project = Generate(work / "generated", pictures, objects, properties);
    KeepJournalsIn(work / "state");
    int copy = 0;
    const Ratios ratios = InTurns(
        rounds, [&] { return RawWalk(FreshCopy(project, work / ("raw" + std::to_string(copy++)))); },
        [&] { return DialogRun(FreshCopy(project, work / ("dialog" + std::to_string(copy++)))); });
    char cell[64];
    std::snprintf(cell, sizeof cell, "change %s %dx%dx%d", label.c_str(), pictures, objects, properties);
    PrintRow(cell, ratios, 1, "");
    fs::remove_all(work);
}

// Choosing a picture, on both sides. Each is done once beforehand, so that
// both meet an open, cached picture; that is written out here rather than
// calling the named steps, which are what is measured: a profiler counts
// just them (--toggle-collect='*ChooseBench::ChoosePicture*').
struct ChooseBench {
    explicit ChooseBench(const std::string& projectFile)
        : live(projectFile), walker(g_bin.string()), picture(walker.Pictures().front())
    {
        live.dialog.m_cbPicture.SetCurSel(0);
        std::vector<std::string> listed;
        walker.ListObjects(picture, &listed);
        // Twice: the window, just shown, paints only from the second time on.
        for (int time = 0; time < 2; ++time) {
            live.dialog.OnSelchangePicture();
            afxtest::ProcessEvents();
        }
    }
    __attribute__((noinline)) void ListObjects()
    {
        std::vector<std::string> listed;
        walker.ListObjects(picture, &listed);
    }
    // The handler, then the list brought up to date and painted.
    __attribute__((noinline)) void ChoosePicture()
    {
        live.dialog.OnSelchangePicture();
        afxtest::ProcessEvents();
    }
    LiveDialog live;
    engsim_bench::RawWalker walker;
    std::string picture;
};

void ChooseCell(const fs::path& root, int objects, int rounds)
{
    const fs::path work = root / ("retune-bench-" + std::to_string(ProcessId()));
    ChooseBench bench(Generate(work / "wide", 1, objects, 1));
    const Ratios ratios = InTurns(
        rounds, [&] { return Measure(ThreadCpuSeconds, [&] { bench.ListObjects(); }); },
        [&] { return Measure(ThreadCpuSeconds, [&] { bench.ChoosePicture(); }); });
    PrintRow("choose a picture of " + std::to_string(objects) + " objects", ratios, 1e3, " ms");
    fs::remove_all(work);
}

// The start-up of Retune in a process of its own: this program again, which
// reports when its window shows and its peak memory then.
int StartupChild(const std::string& projectFile)
{
    LiveDialog live(projectFile);
    while (!live.ui->IsOpen()) afxtest::ProcessEvents();
    afxtest::ProcessEvents();
    std::printf("shown %.1f\n", PeakMemoryMiB());
    std::fflush(stdout);
    return 0;
}

void StartupCell(const fs::path& root, const std::string& self, int pictures, int rounds)
{
    const fs::path work = root / ("retune-bench-" + std::to_string(ProcessId()));
    const std::string project = Generate(work / "generated", pictures, 10, 4);
    std::vector<double> seconds, peaks;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point start = Clock::now();
        FILE* child = StartProcess(Quote(self) + " --startup-child " + Quote(project));
        double peak = 0;
        if (!child || std::fscanf(child, "shown %lf", &peak) != 1) {
            std::fprintf(stderr, "the start-up of Retune on %s did not show its window\n", project.c_str());
            std::exit(1);
        }
        seconds.push_back(Seconds(start));
        peaks.push_back(peak);
        EndProcess(child);
    }
    std::printf("%-34s %12.3f %12s %24s %24s\n", ("start-up, " + std::to_string(pictures) + " pictures").c_str(),
                Median(seconds), "", ("range " + Spread(seconds)).c_str(), ("peak MiB " + Spread(peaks)).c_str());
    std::fflush(stdout);
    fs::remove_all(work);
}

// retune-batch with `arguments`, a process of its own, its output thrown
// away; CPU time of the child. A failed run ends the benchmark.
Cost BatchProcess(const std::string& arguments)
{
    const std::string command = Quote((g_bin / "retune-batch").string()) + " " + arguments + " > " + kNoOutput;
    int status = 0;
    const double cpuStart = ChildrenCpuSeconds();
    Cost cost = Measure(ProcessCpuSeconds, [&] { status = RunCommand(command); });
    cost.cpu = ChildrenCpuSeconds() - cpuStart;
    if (status != 0) {
        std::fprintf(stderr, "retune-batch failed: %s\n", command.c_str());
        std::exit(1);
    }
    return cost;
}

// The raw walk that reads every link and writes nothing.
Cost RawReadOnlyWalk()
{
    engsim_bench::RawWalker walker(g_bin.string());
    engsim_bench::WalkCounts counts;
    const Cost cost = Measure(ProcessCpuSeconds, [&] { counts = walker.ReadOnlyWalk(); });
    if (!walker.ok() || counts.failures != 0) {
        std::fprintf(stderr, "raw read-only walk: %s, %lld failures\n", walker.error().c_str(),
                     static_cast<long long>(counts.failures));
        std::exit(1);
    }
    return cost;
}

// retune-batch change over the project, with the journal it keeps by default
// or none.
Cost BatchRun(const std::string& projectFile, bool journal)
{
    SetVariable("ENGSIM_PROJECTS", projectFile);
    return BatchProcess(std::string("change --from 2 --to 4") + (journal ? "" : " --no-journal"));
}

void BatchCell(const fs::path& root, const std::string& label, int pictures, int objects, int properties, int rounds,
               bool journal)
{
    const fs::path work = root / ("retune-bench-" + std::to_string(ProcessId()));
    const std::string project = Generate(work / "generated", pictures, objects, properties);
    KeepJournalsIn(work / "state");
    int copy = 0;
    const Ratios ratios = InTurns(
        rounds, [&] { return RawWalk(FreshCopy(project, work / ("raw" + std::to_string(copy++)))); },
        [&] { return BatchRun(FreshCopy(project, work / ("batch" + std::to_string(copy++))), journal); });
    char cell[80];
    std::snprintf(cell, sizeof cell, "batch%s %s %dx%dx%d", journal ? "+journal" : "", label.c_str(), pictures, objects,
                  properties);
    PrintRow(cell, ratios, 1, "");
    fs::remove_all(work);
}

// retune-batch doctor over the project, a process of its own, against the
// raw walk that reads what it reads and writes nothing.
void DoctorCell(const fs::path& root, const std::string& label, int pictures, int objects, int properties, int rounds)
{
    const fs::path work = root / ("retune-bench-" + std::to_string(ProcessId()));
    const std::string project = Generate(work / "generated", pictures, objects, properties);
    SetVariable("ENGSIM_PROJECTS", project);
    const Ratios ratios = InTurns(rounds, RawReadOnlyWalk, [] { return BatchProcess("doctor"); });
    char cell[80];
    std::snprintf(cell, sizeof cell, "doctor %s %dx%dx%d", label.c_str(), pictures, objects, properties);
    PrintRow(cell, ratios, 1, "");
    fs::remove_all(work);
}

// retune-batch summary over the project, a process of its own, against the
// raw walk that reads every link and writes nothing.
void SummaryCell(const fs::path& root, const std::string& label, int pictures, int objects, int properties, int rounds)
{
    const fs::path work = root / ("retune-bench-" + std::to_string(ProcessId()));
    const std::string project = Generate(work / "generated", pictures, objects, properties);
    SetVariable("ENGSIM_PROJECTS", project);
    const Ratios ratios = InTurns(rounds, RawReadOnlyWalk, [] { return BatchProcess("summary"); });
    char cell[80];
    std::snprintf(cell, sizeof cell, "summary %s %dx%dx%d", label.c_str(), pictures, objects, properties);
    PrintRow(cell, ratios, 1, "");
    fs::remove_all(work);
}

// The file that apply takes: every tag link the links list gives, with a new
// cycle on each row: "500 ms" to "2 s" as the raw walk changes them, every
// other at its own cycle, so that both sides write the same links.
void WriteApplyFile(const std::string& projectFile, const fs::path& file)
{
    SetVariable("ENGSIM_PROJECTS", projectFile);
    FILE* links = StartProcess(Quote((g_bin / "retune-batch").string()) + " links");
    FILE* out = std::fopen(file.string().c_str(), "wb");
    if (!links || !out) {
        std::fprintf(stderr, "could not make %s\n", file.string().c_str());
        std::exit(1);
    }
    char line[4096];
    for (bool header = true; std::fgets(line, sizeof line, links); header = false) {
        std::string row = line;
        while (!row.empty() && (row.back() == '\n' || row.back() == '\r')) row.pop_back();
        // Generated names hold no commas: the sixth field is the cycle's code.
        std::size_t at = 0;
        for (int field = 0; field < 5; ++field) at = row.find(',', at) + 1;
        const std::string cycle = row.substr(at, row.find(',', at) - at);
        row += header ? ",new cycle" : "," + (cycle == "2" ? std::string("4") : cycle);
        std::fprintf(out, "%s\r\n", row.c_str());
    }
    std::fclose(out);
    if (EndProcess(links) != 0) {
        std::fprintf(stderr, "retune-batch links failed on %s\n", projectFile.c_str());
        std::exit(1);
    }
}

// retune-batch apply of that file with its journal, a process of its own,
// against the raw walk of the change.
void ApplyCell(const fs::path& root, const std::string& label, int pictures, int objects, int properties, int rounds)
{
    const fs::path work = root / ("retune-bench-" + std::to_string(ProcessId()));
    const std::string project = Generate(work / "generated", pictures, objects, properties);
    const fs::path file = work / "apply.csv";
    WriteApplyFile(project, file);
    int copy = 0;
    const Ratios ratios = InTurns(
        rounds, [&] { return RawWalk(FreshCopy(project, work / ("raw" + std::to_string(copy++)))); },
        [&] {
            const std::string name = "apply" + std::to_string(copy++);
            SetVariable("ENGSIM_PROJECTS", FreshCopy(project, work / name));
            // Beside the project's folder: retune-batch keeps no journal inside it.
            return BatchProcess("apply " + Quote(file.string()) + " --journal " +
                                Quote((work / (name + "-journal.csv")).string()));
        });
    char cell[80];
    std::snprintf(cell, sizeof cell, "apply+journal %s %dx%dx%d", label.c_str(), pictures, objects, properties);
    PrintRow(cell, ratios, 1, "");
    fs::remove_all(work);
}

// One side alone, for a profiler.
int OnlyOneSide(const std::string& side, int pictures, int objects, int properties)
{
    const fs::path work = fs::temp_directory_path() / ("retune-bench-" + std::to_string(ProcessId()));
    if (side == "choose") {
        ChooseBench bench(Generate(work / "wide", 1, objects, 1));
        bench.ListObjects();
        bench.ChoosePicture();
        std::printf("chose a picture of %d objects\n", bench.live.dialog.m_lbObjects.GetCount());
    } else {
        const std::string project = Generate(work / "generated", pictures, objects, properties);
        KeepJournalsIn(work / "state");
        const Cost cost =
            side == "raw" ? RawWalk(FreshCopy(project, work / "copy")) : DialogRun(FreshCopy(project, work / "copy"));
        std::printf("%s: %.3f s wall, %.3f s CPU, peak memory %.1f MiB\n", side.c_str(), cost.wall, cost.cpu,
                    PeakMemoryMiB());
    }
    fs::remove_all(work);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    KeepHeapMemory();
    g_bin = fs::absolute(fs::path(argv[0])).parent_path();
    int pictures = 200, objects = 50, properties = 40, rounds = 5;
    std::string only, cells = "all", storage = "both", startupProject;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--pictures")
            pictures = std::atoi(value.c_str());
        else if (option == "--objects")
            objects = std::atoi(value.c_str());
        else if (option == "--properties")
            properties = std::atoi(value.c_str());
        else if (option == "--rounds")
            rounds = std::max(std::atoi(value.c_str()), 1);
        else if (option == "--only")
            only = value;
        else if (option == "--cells")
            cells = value;
        else if (option == "--storage")
            storage = value;
        else if (option == "--startup-child")
            startupProject = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    AfxInitForTests(argc, argv);
    UnsetVariable("ENGSIM_TRACE");
    UnsetVariable("ENGSIM_FAIL");
    if (!startupProject.empty()) return StartupChild(startupProject);
    if (!only.empty()) return OnlyOneSide(only, pictures, objects, properties);

    const std::vector<fs::path> roots = StorageRoots(storage != "memory", storage != "disk");
    std::printf("%d rounds per cell, in turns; medians of the per-round ratios Retune / raw, with their range\n",
                rounds);
    PrintHeader();
    if (cells == "all" || cells == "change") {
        for (const fs::path& root : roots) {
            const std::string label = root == "/dev/shm" ? "memory" : "disk";
            for (const int count : {20, 200, 1000}) ChangeCell(root, label, count, 50, 40, rounds);
            for (const int count : {500, 5000}) ChangeCell(root, label, 20, count, 40, rounds);
        }
    }
    if (cells == "one") {
        for (const fs::path& root : roots)
            ChangeCell(root, root == "/dev/shm" ? "memory" : "disk", pictures, objects, properties, rounds);
    }
    if (cells == "all" || cells == "batch") {
        for (const fs::path& root : roots) {
            const std::string label = root == "/dev/shm" ? "memory" : "disk";
            for (const int count : {20, 200}) {
                BatchCell(root, label, count, 50, 40, rounds, false);
                BatchCell(root, label, count, 50, 40, rounds, true);
            }
            BatchCell(root, label, 20, 5000, 40, rounds, false);
        }
    }
    if (cells == "all" || cells == "doctor") {
        for (const fs::path& root : roots)
            DoctorCell(root, root == "/dev/shm" ? "memory" : "disk", 200, 50, 40, rounds);
    }
    if (cells == "all" || cells == "summary") {
        for (const fs::path& root : roots)
            SummaryCell(root, root == "/dev/shm" ? "memory" : "disk", 200, 50, 40, rounds);
    }
    if (cells == "all" || cells == "apply") {
        for (const fs::path& root : roots) ApplyCell(root, root == "/dev/shm" ? "memory" : "disk", 200, 50, 40, rounds);
    }
    if (cells == "all" || cells == "choose") {
        for (const int count : {5000, 20000, 50000}) ChooseCell(fs::temp_directory_path(), count, std::max(rounds, 11));
    }
    if (cells == "all" || cells == "startup") {
        for (const int count : {20, 1000, 5000})
            StartupCell(fs::temp_directory_path(), fs::absolute(fs::path(argv[0])).string(), count, rounds);
    }
    std::printf("peak memory of this process: %.1f MiB\n", PeakMemoryMiB());
    return 0;
}

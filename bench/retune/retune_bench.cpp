// What Retune's dialog adds to the engineering system's own work.
//
//   retune_bench [--pictures N] [--objects M] [--properties K] [--rounds R] [--only raw|dialog|choose]
//
// Generates a project (a fifth of the links tag links at "500 ms"), then, on
// fresh copies of it:
//   raw     the walk of a PROJECT-wide change straight through the two libraries;
//   dialog  Retune's live dialog, a PROJECT-scope "All Properties" change
//           started by a click on "Change";
//   choose  choosing a picture of 5,000 objects against the raw enumeration
//           of those objects.
// Each figure is printed with the peak memory of the process at that point.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "app/RetuneApp.h"
#include "bench/engsim/raw_walk.h"
#include "dialog/RetuneDlg.h"
#include "framework/afxtest.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const fs::path kBin = fs::read_symlink("/proc/self/exe").parent_path();

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

long PeakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// A generated project in a folder of its own; returns its project file.
std::string Generate(const fs::path& folder, int pictures, int objects, int properties)
{
    fs::remove_all(folder);
    const std::string command = (kBin / "engsim").string() + " generate " + folder.string() + " --pictures " +
                                std::to_string(pictures) + " --objects " + std::to_string(objects) + " --properties " +
                                std::to_string(properties) + " --seed 7 > /dev/null";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "could not generate a project with: %s\n", command.c_str());
        std::exit(1);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".mcp") return entry.path().string();
    std::fprintf(stderr, "no project file in %s\n", folder.c_str());
    std::exit(1);
}

std::string FreshCopy(const std::string& projectFile, const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder.parent_path());
    fs::copy(fs::path(projectFile).parent_path(), folder, fs::copy_options::recursive);
    return (folder / fs::path(projectFile).filename()).string();
}

double RawWalk(const std::string& projectFile)
{
    setenv("ENGSIM_PROJECTS", projectFile.c_str(), 1);
    engsim_bench::RawWalker walker(kBin.string());
    if (!walker.ok()) {
        std::fprintf(stderr, "raw walk: %s\n", walker.error().c_str());
        std::exit(1);
    }
    const Clock::time_point start = Clock::now();
    const engsim_bench::WalkCounts counts = walker.Walk(2, 4);
    const double seconds = Seconds(start);
    std::printf("raw walk:       %8.3f s  (%lld links changed, %lld failures)\n", seconds,
                static_cast<long long>(counts.changed), static_cast<long long>(counts.failures));
    return seconds;
}

// Opens the dialog on the project with a picture, an object and a property chosen.
struct LiveDialog {
    explicit LiveDialog(const std::string& projectFile)
    {
        setenv("ENGSIM_PROJECTS", projectFile.c_str(), 1);
        theApp.m_pMainWnd = &dialog;
        dialog.Create();
        ui = std::make_unique<afxtest::Driver>(dialog);
    }
    ~LiveDialog()
    {
        dialog.DisconnectProject();
        theApp.m_pMainWnd = nullptr;
    }
    CRetuneDlg dialog;
    std::unique_ptr<afxtest::Driver> ui;
};

double DialogRun(const std::string& projectFile)
{
    LiveDialog live(projectFile);
    afxtest::Driver& ui = *live.ui;
    ui.Choose(IDC_PICTURE, ui.Items(IDC_PICTURE).front());
    ui.Choose(IDC_OBJECTS, ui.Items(IDC_OBJECTS).front());
    ui.Choose(IDC_PROPERTIES, ui.Items(IDC_PROPERTIES).front());
    ui.Choose(IDC_FROM_CYCLE, "500 ms");
    ui.Choose(IDC_TO_CYCLE, "2 s");
    ui.Choose(IDC_SCOPE, "PROJECT");
    ui.Choose(IDC_PROPERTY_FILTER, "All Properties");

    const Clock::time_point start = Clock::now();
    ui.Click(IDC_CHANGE);
    const double seconds = Seconds(start);
    afxtest::ProcessEvents();  // the final state is painted
    std::printf("dialog run:     %8.3f s  peak memory %ld MiB\n", seconds, PeakMemoryMiB());
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void ChoosePicture(const fs::path& work)
{
    const std::string projectFile = Generate(work / "wide", 1, 5000, 1);
    setenv("ENGSIM_PROJECTS", projectFile.c_str(), 1);
    constexpr int kRounds = 31;

    // Each side repeated in a block of its own, so that each runs warm.
    LiveDialog live(projectFile);
    live.dialog.m_cbPicture.SetCurSel(0);
    engsim_bench::RawWalker walker(kBin.string());
    const std::string picture = walker.Pictures().front();

    std::vector<double> raw, chosen;
    for (int i = 0; i < kRounds; ++i) {
        const Clock::time_point start = Clock::now();
        std::vector<std::string> names;
        walker.ListObjects(picture, &names);
        raw.push_back(Seconds(start));
    }
    for (int i = 0; i < kRounds; ++i) {
        // The handler, then the list brought up to date and painted.
        const Clock::time_point start = Clock::now();
        live.dialog.OnSelchangePicture();
        afxtest::ProcessEvents();
        chosen.push_back(Seconds(start));
    }
    std::printf("5,000 objects: raw enumeration %.2f ms, choosing the picture and painting it %.2f ms (ratio %.2f)\n",
                Median(raw) * 1e3, Median(chosen) * 1e3, Median(chosen) / Median(raw));
}

}  // namespace

int main(int argc, char** argv)
{
    int pictures = 200, objects = 50, properties = 40, rounds = 3;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (option == "--pictures")
            pictures = value;
        else if (option == "--objects")
            objects = value;
        else if (option == "--properties")
            properties = value;
        else if (option == "--rounds")
            rounds = std::max(value, 1);
        else if (option == "--only")
            only = argv[i + 1];
        else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    AfxInitForTests(argc, argv);
    unsetenv("ENGSIM_TRACE");
    unsetenv("ENGSIM_FAIL");

    const fs::path work = fs::temp_directory_path() / ("retune-bench-" + std::to_string(getpid()));
    std::printf("project: %d pictures x %d objects x %d properties\n", pictures, objects, properties);
    if (only.empty() || only == "raw" || only == "dialog") {
        // Taking turns on fresh copies, so that both see the same machine.
        const std::string project = Generate(work / "generated", pictures, objects, properties);
        std::vector<double> raw, dialog;
        for (int round = 0; round < rounds; ++round) {
            const fs::path copy = work / ("copy" + std::to_string(round));
            if (only.empty() || only == "raw") raw.push_back(RawWalk(FreshCopy(project, copy / "raw")));
            if (only.empty() || only == "dialog") dialog.push_back(DialogRun(FreshCopy(project, copy / "dialog")));
        }
        if (!raw.empty() && !dialog.empty())
            std::printf("dialog / raw:   %8.2f  (medians of %d runs each)\n", Median(dialog) / Median(raw), rounds);
    }
    if (only.empty() || only == "choose") ChoosePicture(work);
    fs::remove_all(work);
    return 0;
}

// The engineering system's libraries as the loader finds them, and the
// connection step by step.
#include <chrono>
#include <filesystem>

#include "batch/doctor_parts.h"
#include "batch/output.h"
#include "framework/afx.h"

namespace fs = std::filesystem;

namespace doctor {

namespace {

// The entry points that Retune never calls: a library may lack them.
bool IsCalledByRetune(std::string_view name)
{
    // A name missing from this list counts as called, so a library that lacks it gets a verdict
    // against it; the list has to follow what Retune calls.
    for (const char* uncalled : {"PDLCSSetPropertyEx", "PDLCSGetPropertyEx", "PDLCSSaveAs", "PDLCSEnumProperty"})
        if (name == uncalled) return false;
    return true;
}

// Wants a loaded module: for a null handle Windows would give the path of the program itself.
std::string ModulePath(HMODULE module)
{
    std::string path(32768, '\0');
    // Cut to the length returned; a failed call returns 0 and leaves an empty path.
    path.resize(GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

std::string ConventionText(const CallingConvention& convention)
{
    switch (convention.state) {
    case CallingConvention::kKept: return "kept";
    case CallingConvention::kOther: return "ANOTHER ONE: Retune stopped calling it";
    default: return "not checked: no call was made";
    }
}

}  // namespace

// Loads the library, asks it for its path, version and exports, and releases it before anything is
// written. What it lacks is left in look, from which RunDoctor counts the entry points and draws
// its verdict.
void LookAtLibrary(Report& report, const std::vector<std::string>& searched, LibraryLook* look)
{
    const HMODULE module = LoadLibraryA(look->name);
    // Read at once, because a later system call may overwrite it.
    const DWORD loadError = module ? 0 : GetLastError();
    std::string path;
    std::string version;
    if (module) {
        look->loaded = true;
        path = ModulePath(module);
        version = LibraryVersion(module);
        // Only looks the names up; the entry points themselves are not bound, since the library is
        // released again below.
        for (EntryPointRef* entryPoint : look->entryPoints)
            if (!GetProcAddress(module, entryPoint->Name())) {
                look->missing.push_back(entryPoint->Name());
                if (IsCalledByRetune(entryPoint->Name())) look->missingCalled.push_back(entryPoint->Name());
            }
        // Path and version need the handle, so the release comes after them; the rest is read from
        // the file on disk.
        FreeLibrary(module);
    }
    // The folder it was found in; without a load, the first that holds a file of its name.
    int where = 0;
    // The first hit wins, as in the loader's order, and where counts from 1 like the folders
    // listed in the report, leaving 0 for none.
    for (std::size_t i = 0; i < searched.size(); ++i) {
        const std::string candidate = searched[i] + AfxFolderSeparator() + look->name;
        std::error_code error;
        // A path given by the loader is compared without letter case, as Windows treats file
        // names; without one, the file only has to exist.
        const bool found =
            path.empty() ? fs::is_regular_file(candidate, error) : CString(candidate).CompareNoCase(path.c_str()) == 0;
        if (found) {
            where = static_cast<int>(i) + 1;
            // Lets a file that is there but does not load still be described below, with its size
            // and word size.
            if (path.empty()) path = candidate;
            break;
        }
    }

    if (path.empty()) {
        report.Line(std::string("  ") + look->name + ": not found in any folder searched");
        return;
    }
    // With 0 the loader took the library from a place outside the folders searched.
    report.Line(std::string("  ") + look->name + ": " + path +
                (where ? " (folder " + std::to_string(where) + " of the search)" : std::string(" (the system's own)")));
    // One error object serves both calls. Each clears it on success, so the time can still be
    // shown when the size could not be read.
    std::error_code error;
    const auto size = fs::file_size(path, error);
    std::string file = error ? std::string("size unknown") : std::to_string(size) + " bytes";
    const auto written = fs::last_write_time(path, error);
    if (!error)
        file += ", written " + UtcTime(std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written)));
    // Read from the file and not from the module, so it is there after a failed load too, where it
    // may show the cause: a 64-bit program cannot load a 32-bit library.
    file += ", " + WordSizeText(LibraryWordSize(path.c_str()));
    if (module) file += ", " + (version.empty() ? std::string("no version record") : version);
    report.Line("    " + file);
    // Has to return before the exports: nothing was looked up, so the empty missing list would
    // read as a library that exports everything.
    if (!look->loaded) {
        report.Line(std::string("    cannot be loaded: ") + (loadError == ERROR_BAD_EXE_FORMAT
                                                                 ? "it is no library this Retune can load"
                                                                 : "error " + std::to_string(loadError)));
        return;
    }
    const std::size_t all = look->entryPoints.size();
    std::string exports = "    exports " + std::to_string(all - look->missing.size()) + " of its " +
                          std::to_string(all) + " entry points";
    if (!look->missing.empty()) {
        exports += "; lacks " + Joined(look->missing);
        // missingCalled holds only names that are in missing too, so when it is empty the lack
        // does no harm to Retune.
        exports += look->missingCalled.empty() ? ", which Retune does not call"
                                               : "; Retune calls " + Joined(look->missingCalled);
    }
    report.Line(exports);
}

void ReportConvention(Report& report)
{
    if (!kAfxConventionsDiffer)
        report.Line("  Calling convention: nothing to check, this system has one");
    else
        report.Line("  Calling convention: " + std::string(kDmClientLibrary) + " " +
                    ConventionText(g_dmClientConvention) + ", " + kPdlcsApiLibrary + " " +
                    ConventionText(g_pdlcsApiConvention));
}

// Rebuilds the course of the connection from its one final status: steps before the one that
// failed are done, those after it not taken.
void ReportConnection(Report& report, ConnectStatus status, int entryPointsFound)
{
    struct Step {
        std::string what;
        ConnectStatus failsWith;
    };
    // In the order the steps are taken, each with the status that means it failed. The look-up has
    // no such status; CONNECT_OK marks it, and the tests below keep it from showing as failed.
    const Step steps[] = {
        {std::string("load ") + kDmClientLibrary, CONNECT_LOAD_DMCLIENT_FAILED},
        {std::string("load ") + kPdlcsApiLibrary, CONNECT_LOAD_PDLCSAPI_FAILED},
        {"look up the " + std::to_string(kEntryPoints) + " entry points", CONNECT_OK},
        {"DMConnectA", CONNECT_DMCONNECT_FAILED},
        {"DMEnumOpenedProjectsA", CONNECT_ENUM_PROJECTS_FAILED},
        {"PDLCSGetOleAppPtr", CONNECT_GET_OLE_APP_PTR_FAILED},
    };
    report.Line("Connection, step by step as Retune's dialog takes it:");
    bool failed = false;
    int number = 0;
    for (const Step& step : steps) {
        // With CONNECT_DMCONNECT_FAILED steps 1 to 3 show "done", step 4 "FAILED" and the last two
        // "not taken".
        const char* outcome = failed                                             ? "not taken"
                              : status != CONNECT_OK && step.failsWith == status ? "FAILED"
                                                                                 : "done";
        // Set only after the outcome is chosen, or the failing step itself would show as not
        // taken.
        if (step.failsWith == status && status != CONNECT_OK) failed = true;
        // The count is added only if the look-up was reached; after a failed load it would stand
        // beside "not taken".
        const std::string found = step.failsWith == CONNECT_OK && !failed
                                      ? ", " + std::to_string(entryPointsFound) + " found"
                                      : std::string();
        char line[160];
        // The step is padded to 30 characters so that the outcomes line up; a line too long for
        // the buffer is cut, not overrun.
        std::snprintf(line, sizeof line, "  %d %-30s %s%s", ++number, step.what.c_str(), outcome, found.c_str());
        report.Line(line);
    }
}

// Asks for the projects again only to show them. A failed call is passed over, so the list then
// holds just what had arrived.
std::vector<std::string> OpenProjects()
{
    std::vector<std::string> projects;
    std::uint32_t count = 0;  // the library's to fill; not read
    // The list goes through the library as a bare pointer, so CollectName has to take it for the
    // same vector of strings.
    CallEntryPoint(
        DMEnumOpenedProjectsA, [](const char*, const ApiErrorRecord&) {}, &count, CollectName,
        static_cast<void*>(&projects));
    return projects;
}

}  // namespace doctor

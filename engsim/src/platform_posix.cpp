/*
 * Answers the platform calls with POSIX and dynamic-linker functions, mostly as thin wrappers that
 * leave errno as the system set it. The part with logic of its own is finding a loaded library:
 * paths are cut at the last slash, folders resolved through links, and the results compared as
 * text. Calls that matter only on Windows do nothing here or report that there is nothing to say.
 */
#include "engsim/src/platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "engsim/include/engsim_errors.h"

namespace engsim::platform {

namespace {

// Resolves the folder, not the file: a library that is itself a link counts as being where the
// link lies. If realpath fails, the folder stays as written.
std::string RealFolderOf(const char* path)
{
    char resolved[PATH_MAX];
    std::string folder = FolderOf(path);
    return realpath(folder.c_str(), resolved) ? resolved : folder;
}

}  // namespace

size_t LastSeparator(const std::string& path)
{
    return path.rfind('/');
}

std::string FolderOf(const std::string& path)
{
    size_t slash = LastSeparator(path);
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string LibraryFolder(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return ".";
    return RealFolderOf(info.dli_fname);
}

void* HoldLoadedDmClient(const void* own)
{
    Dl_info self{};
    dladdr(own, &self);
    std::vector<std::string> loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            // 13 is the length of "/dmclient.dll", so "/opt/dmclient.dll" matches but
            // "/opt/mydmclient.dll" does not.
            if (name == "dmclient.dll" || (name.size() > 13 && name.substr(name.size() - 13) == "/dmclient.dll"))
                static_cast<std::vector<std::string>*>(data)->emplace_back(name);
            return 0;
        },
        &loaded);
    if (loaded.empty()) return nullptr;
    // The last one listed stands unless one beside `own` replaces it below.
    std::string chosen = loaded.back();
    if (self.dli_fname) {
        std::string folder = RealFolderOf(self.dli_fname);
        for (const std::string& name : loaded)
            if (RealFolderOf(name.c_str()) == folder) chosen = name;
    }
    // RTLD_NOLOAD loads nothing new, but a handle it returns adds a reference, which Release must
    // drop.
    return dlopen(chosen.c_str(), RTLD_LAZY | RTLD_NOLOAD);
}

void* LoadLibraryFile(const std::string& file, std::string* error)
{
    // RTLD_NOW makes unresolved functions fail here, where the reason can be reported, rather than
    // at their first call.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) *error = dlerror();
    return library;
}

void* Symbol(void* library, const char* name)
{
    return dlsym(library, name);
}

void Release(void* library)
{
    if (library) dlclose(library);
}

const char* ReservedInName(const char*)
{
    return nullptr;
}

void KillProcess()
{
    for (;;) raise(SIGKILL);
}

void SendInterrupt(int which)
{
    // Delivered to the calling thread before raise returns.
    raise(which == kInterrupt ? SIGINT : SIGTERM);
}

void AtFork(void (*prepare)(), void (*parent)(), void (*child)())
{
    pthread_atfork(prepare, parent, child);
}

bool ExplainOpenFailure(const std::string&, Failure*)
{
    return false;
}

bool Exists(const std::string& path)
{
    struct stat info;
    // lstat, so that a link whose target is gone still counts as a taken name.
    return lstat(path.c_str(), &info) == 0;
}

int MakeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0755);
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int OpenFile(const std::string& path, int flags, int mode)
{
    // O_CLOEXEC keeps the descriptor out of programs started later by exec.
    return open(path.c_str(), flags | O_CLOEXEC, mode);
}

int StatNoFollow(const std::string& path, struct stat* info)
{
    return lstat(path.c_str(), info);
}

int Stat(const std::string& path, struct stat* info)
{
    return stat(path.c_str(), info);
}

bool ListNames(const std::string& folder, std::vector<std::string>* names)
{
    DIR* listing = opendir(folder.c_str());
    if (!listing) return false;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        // Names are appended, in the order the system gives them; earlier entries of the vector
        // stay.
        if (name != "." && name != "..") names->push_back(name);
    }
    closedir(listing);
    return true;
}

void BinaryStandardOutput() {}

}  // namespace engsim::platform

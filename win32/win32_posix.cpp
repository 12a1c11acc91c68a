// The Windows-API layer realised on POSIX.
#include "win32/win32.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The folder that SetDllDirectoryA chose; empty for the program's own folder.
std::string g_dllDirectory;

std::string ProgramFolder()
{
    char path[4096];
    if (GetModuleFileNameA(nullptr, path, sizeof path) == 0) return {};
    const std::string program(path);
    return program.substr(0, program.rfind('/'));
}

// Whether the system's search could take a library of this name from the
// working directory: an empty or relative entry of LD_LIBRARY_PATH (an
// accidental trailing ':' is one) is looked up from there.
bool FoundRelativeToWorkingDirectory(const std::string& fileName)
{
    const char* libraryPath = std::getenv("LD_LIBRARY_PATH");
    if (!libraryPath || !*libraryPath) return false;
    const std::string entries(libraryPath);
    for (std::size_t start = 0; start <= entries.size();) {
        std::size_t end = entries.find(':', start);
        if (end == std::string::npos) end = entries.size();
        const std::string entry = entries.substr(start, end - start);
        if (entry.empty() || entry.front() != '/') {
            const std::string candidate = (entry.empty() ? std::string(".") : entry) + '/' + fileName;
            if (access(candidate.c_str(), F_OK) == 0) return true;
        }
        start = end + 1;
    }
    return false;
}

// The error of a failed load, as Windows tells it: a library of the other
// word size is a bad image, anything else a module not found.
thread_local DWORD t_loadError = ERROR_SUCCESS;

void* Open(const std::string& path)
{
    // dlopen counts the loads of one library itself, as FreeLibrary expects.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && t_loadError != ERROR_BAD_EXE_FORMAT) {
        const char* error = dlerror();
        t_loadError = error && std::strstr(error, "wrong ELF class") ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND;
    }
    return handle;
}

HMODULE Load(const std::string& name)
{
    if (name.find('/') != std::string::npos) return static_cast<HMODULE>(Open(name));
    for (const std::string& folder : {ProgramFolder(), g_dllDirectory}) {
        if (folder.empty()) continue;
        if (void* handle = Open(folder + '/' + name)) return static_cast<HMODULE>(handle);
    }
    if (FoundRelativeToWorkingDirectory(name)) return nullptr;
    return static_cast<HMODULE>(Open(name));
}

}  // namespace

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    default: return 0;
    }
}

// A path is used as given. A bare name is looked for as Windows looks for it:
// in the program's own folder, then in the folder SetDllDirectoryA chose,
// then by the system's search, which honours LD_LIBRARY_PATH; never in the
// working directory.
// The last error tells a library of the other word size found anywhere in
// the search from one found nowhere.
HMODULE LoadLibraryA(LPCSTR fileName)
{
    t_loadError = ERROR_MOD_NOT_FOUND;
    const HMODULE module = fileName && *fileName ? Load(fileName) : nullptr;
    if (!module) SetLastError(t_loadError);
    return module;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    if (!module || !procName) return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(module, procName));
}

BOOL FreeLibrary(HMODULE module)
{
    return module && dlclose(module) == 0;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    if (module || !fileName || size == 0) return 0;
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof path) return 0;
    const DWORD copied = std::min<DWORD>(static_cast<DWORD>(length), size - 1);
    std::memcpy(fileName, path, copied);
    fileName[copied] = '\0';
    return copied;
}

BOOL SetDllDirectoryA(LPCSTR folder)
{
    g_dllDirectory = folder ? folder : "";
    return TRUE;
}

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}  // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD error)
{
    t_lastError = error;
}

#include "win32/win32.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The folder that SetDllDirectoryA chose; empty for the program's own folder.
std::string g_dllDirectory;

std::string ProgramFolder()
{
    char path[4096];
    if (GetModuleFileNameA(nullptr, path, sizeof path) == 0)
        return {};
    const std::string program(path);
    return program.substr(0, program.rfind('/'));
}

// A bare name is never searched for: it names a file in one known folder,
// so that a library planted in the working directory or reached through
// LD_LIBRARY_PATH cannot be picked up instead.
std::string LibraryPath(const std::string& fileName)
{
    if (fileName.find('/') != std::string::npos)
        return fileName;
    const std::string folder = g_dllDirectory.empty() ? ProgramFolder() : g_dllDirectory;
    return folder + '/' + fileName;
}

}  // namespace

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    default:
        return 0;
    }
}

HMODULE LoadLibraryA(LPCSTR fileName)
{
    if (!fileName || !*fileName)
        return nullptr;
    // dlopen counts the loads of one library itself, as FreeLibrary expects.
    void* handle = dlopen(LibraryPath(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    if (!module || !procName)
        return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(module, procName));
}

BOOL FreeLibrary(HMODULE module)
{
    return module && dlclose(module) == 0;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    if (module || !fileName || size == 0)
        return 0;
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof path)
        return 0;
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

#include "engsim/src/platform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <direct.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engsim/include/engsim_errors.h"
#include "engsim/src/switches.h"

namespace engsim::platform {

namespace {

// Names come in the ANSI code page and go to the system's wide functions,
// so that no byte of them is lost or changed on the way.
std::wstring Wide(const std::string& text)
{
    if (text.empty()) return {};
    int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string SystemMessage(DWORD error)
{
    char text[512] = "";
    DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                sizeof text, nullptr);
    while (size > 0 && (text[size - 1] == '\n' || text[size - 1] == '\r' || text[size - 1] == ' ')) --size;
    return size ? std::string(text, size) : "system error " + std::to_string(error);
}

bool InUse(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool FailInUse(DWORD error, Failure* failure)
{
    return Fail(failure, ENGSIM_E_BUSY, static_cast<uint32_t>(error),
                "the picture file is open in another program: " + SystemMessage(error));
}

std::string ModulePath(HMODULE module)
{
    std::string path(32768, '\0');
    DWORD size = GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size()));
    path.resize(size);
    return path;
}

}  // namespace

std::string Utf8(const std::wstring& text)
{
    if (text.empty()) return {};
    int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// A path beyond the classic limit of 260 characters works only in the long
// form \\?\C:\... (or \\?\UNC\server\share\...), which must be absolute.
std::wstring SystemPath(const std::string& path)
{
    std::wstring wide = Wide(path);
    // In the long form only '\\' separates folders: a '/' of ours becomes one.
    if (wide.rfind(L"\\\\?\\", 0) == 0) {
        std::replace(wide.begin() + 4, wide.end(), L'/', L'\\');
        return wide;
    }
    if (wide.size() < MAX_PATH - 12) return wide;
    DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return wide;
    std::wstring full(size, L'\0');
    size = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    full.resize(size);
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

int ErrnoOf(unsigned long error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_DIRECTORY: return ENOTDIR;
    default: return EIO;
    }
}

size_t LastSeparator(const std::string& path)
{
    return path.find_last_of(kPathSeparators);
}

std::string FolderOf(const std::string& path)
{
    size_t slash = LastSeparator(path);
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string LibraryFolder(const void* address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const char*>(address), &module))
        return ".";
    return FolderOf(ModulePath(module));
}

void* HoldLoadedDmClient(const void* own)
{
    // Each successful call counts one more use of the library.
    HMODULE module = nullptr;
    std::string beside = LibraryFolder(own) + "\\dmclient.dll";
    if (GetModuleHandleExA(0, beside.c_str(), &module) || GetModuleHandleExA(0, "dmclient.dll", &module)) return module;
    return nullptr;
}

void* LoadLibraryFile(const std::string& file, std::string* error)
{
    std::string path = file;
    for (char& c : path)
        if (c == '/') c = '\\';
    HMODULE library = LoadLibraryA(path.c_str());
    if (!library) *error = file + ": " + SystemMessage(GetLastError());
    return library;
}

void KillProcess()
{
    // The exit code a shell gives a process killed by SIGKILL.
    for (;;) TerminateProcess(GetCurrentProcess(), 137);
}

void SendInterrupt(int which)
{
    // To every process of the console: the one the tests give the program.
    GenerateConsoleCtrlEvent(which == kInterrupt ? CTRL_C_EVENT : CTRL_BREAK_EVENT, 0);
    // The handler runs on a thread of its own: the call waits for it a little,
    // so that the interrupt comes, as on POSIX, during this call.
    Sleep(200);
}

void AtFork(void (*)(), void (*)(), void (*)()) {}

void* Symbol(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void Release(void* library)
{
    if (library) FreeLibrary(static_cast<HMODULE>(library));
}

const char* ReservedInName(const char* name)
{
    // "Boiler.PDL:x" would name a stream inside Boiler.PDL, "C:x.PDL" a file elsewhere.
    return std::strchr(name, ':') ? "a picture name may not contain a colon" : nullptr;
}

bool ExplainOpenFailure(const std::string& file, Failure* failure)
{
    HANDLE handle =
        CreateFileW(SystemPath(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return false;
    }
    DWORD error = GetLastError();
    if (!InUse(error)) return false;
    FailInUse(error, failure);
    return true;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The wide functions in the long form: the 8-bit ones stop at 260 characters.
int MakeFolder(const std::string& path)
{
    if (CreateDirectoryW(SystemPath(path).c_str(), nullptr)) return 0;
    const DWORD error = GetLastError();
    errno = error == ERROR_ALREADY_EXISTS ? EEXIST : ErrnoOf(error);
    return -1;
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int OpenFile(const std::string& path, int flags, int mode)
{
    return _wopen(SystemPath(path).c_str(), flags | O_BINARY | O_NOINHERIT, mode);
}

int StatNoFollow(const std::string& path, struct stat* info)
{
    return Stat(path, info);
}

// What the tool asks of a name: a folder or a file, and its size.
int Stat(const std::string& path, struct stat* info)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data)) {
        errno = ErrnoOf(GetLastError());
        return -1;
    }
    *info = {};
    info->st_mode = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? S_IFDIR : S_IFREG;
    info->st_size = static_cast<decltype(info->st_size)>(data.nFileSizeLow);
    return 0;
}

bool ListNames(const std::string& folder, std::vector<std::string>* names)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(SystemPath(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const int size =
            WideCharToMultiByte(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<size_t>(size), '\0');
        WideCharToMultiByte(CP_ACP, 0, name.data(), static_cast<int>(name.size()), bytes.data(), size, nullptr,
                            nullptr);
        names->push_back(bytes);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

void BinaryStandardOutput()
{
    _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace engsim::platform

namespace engsim {

// The trace file is opened for each line and closed again, sharing it fully,
// so that a reader may remove it at any time; the next line starts a new one.
TraceFile::~TraceFile() = default;

void TraceFile::Reopen() {}

void TraceFile::Write(std::string_view line)
{
    if (name_.empty()) return;
    HANDLE handle = CreateFileW(platform::SystemPath(name_).c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(handle);
}

}  // namespace engsim

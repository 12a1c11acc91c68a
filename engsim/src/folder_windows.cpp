// Folders on Windows: held by their path; each file is reached through the
// system's wide functions in the long form when the path is long, and SQLite
// is given the same path in UTF-8, which its own Windows layer opens with
// the wide functions too.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>

#include "engsim/src/folder.h"
#include "engsim/src/platform.h"

namespace engsim {

namespace {

constexpr int kOpen = 0;  // fd_ of an open folder: Windows needs no descriptor

}  // namespace

void SplitPath(const std::string& path, std::string* folder, std::string* name)
{
    size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) {
        *folder = std::string(".");
        *name = path;
        return;
    }
    // "\C.PDL" lies in "\", "C:\C.PDL" in "C:\".
    bool root = slash == 0 || (slash == 2 && path[1] == ':');
    *folder = path.substr(0, root ? slash + 1 : slash);
    *name = path.substr(slash + 1);
}

int Folder::Open(const std::string& path)
{
    Close();
    path_ = path;
    DWORD attributes = GetFileAttributesW(platform::SystemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return platform::ErrnoOf(GetLastError());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ENOTDIR;
    fd_ = kOpen;
    return 0;
}

void Folder::Close()
{
    fd_ = -1;
}

namespace {

std::wstring PathIn(const std::string& folder, const std::string& name)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    return platform::SystemPath(path + name);
}

}  // namespace

int Folder::Stat(const std::string& name, FileInfo* info) const
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(PathIn(path_, name).c_str(), GetFileExInfoStandard, &data))
        return platform::ErrnoOf(GetLastError());
    info->regular = !(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
    info->ownerWritable = !(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    return 0;
}

// Asking for write access tells the permissions. Another program's hold
// on the file does not make it read-only: opening it then fails and says so.
bool Folder::MayWrite(const std::string& name) const
{
    HANDLE handle = CreateFileW(PathIn(path_, name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    }
    CloseHandle(handle);
    return true;
}

bool Folder::Exists(const std::string& name) const
{
    return GetFileAttributesW(PathIn(path_, name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Folder::Remove(const std::string& name) const
{
    DeleteFileW(PathIn(path_, name).c_str());
}

std::string Folder::SqlitePath(std::string_view name) const
{
    return platform::Utf8(PathIn(path_, std::string(name)));
}

const char* Folder::SqliteVfs()
{
    return nullptr;
}  // SQLite's own

}  // namespace engsim

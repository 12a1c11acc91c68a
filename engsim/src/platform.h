// What differs between the systems the stand-in runs on: paths, the loaded
// libraries, and the few file operations outside SQLite. One realisation per
// system: platform_posix.cpp and platform_windows.cpp.
#pragma once

#include <string>

#include "engsim/src/store.h"

struct stat;

namespace engsim::platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr const char* kPathSeparators = "\\/";
inline constexpr char kListSeparator = ';';  // as in PATH
#else
inline constexpr char kPathSeparator = '/';
inline constexpr const char* kPathSeparators = "/";
inline constexpr char kListSeparator = ':';
#endif

// The position of the last path separator, or npos.
size_t LastSeparator(const std::string& path);
// The folder part of a path; "." when it has none.
std::string FolderOf(const std::string& path);

// The folder of the library that holds `address`, with links resolved.
std::string LibraryFolder(const void* address);

// The dmclient.dll this process has loaded, held until Release: the one
// beside the library that holds `own` if there is one, else any.
void* HoldLoadedDmClient(const void* own);
void* Symbol(void* library, const char* name);
void Release(void* library);

// Why a file name may not be used on this system beyond the separators and
// "..", or nullptr.
const char* ReservedInName(const char* name);

// What Picture::Open needs to know of a file before SQLite opens it.
struct FileInfo {
    bool writable = false;  // the system lets this process write it
    bool readOnly = false;  // marked read-only (no owner write permission, or the read-only attribute)
};
// Fails for a missing file and for anything but a regular file.
bool InspectPicture(const std::string& file, FileInfo* info, Failure* failure);
// After SQLite could not open a file: a cause the system knows better, such
// as another program holding the file. False when there is none.
bool ExplainOpenFailure(const std::string& file, Failure* failure);
// The name under which SQLite opens the file: on Windows the name is in the
// ANSI code page and SQLite wants UTF-8, and a long path takes the long form.
std::string DatabaseName(const std::string& file);
// Whether anything (a file, a folder, a link) has the name.
bool Exists(const std::string& path);
void RemoveFile(const std::string& path);

// For the tool: a new folder (errno set on failure), the flags every open
// adds, and a look at a name without following a link.
int MakeFolder(const std::string& path);
extern const int kOpenFlags;
int StatNoFollow(const std::string& path, struct stat* info);
// Standard output writes bytes as they are, without line-end translation.
void BinaryStandardOutput();

}  // namespace engsim::platform

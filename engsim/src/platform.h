// What differs between the systems the stand-in runs on: paths, the loaded
// libraries, and the few file operations outside SQLite. One realisation per
// system: platform_posix.cpp and platform_windows.cpp.
#pragma once

#include <string>
#include <vector>

#include "engsim/src/store.h"

struct stat;

namespace engsim::platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr const char* kPathSeparators = "\\/";
inline constexpr char kListSeparator = ';';  // as in PATH
// A read that outlasts its call is ended by the library's own thread once the
// caller goes idle, and a library cannot wait for its thread while Windows
// unloads it: there each call reads on its own.
inline constexpr bool kReadsOutlastCalls = false;
#else
inline constexpr char kPathSeparator = '/';
inline constexpr const char* kPathSeparators = "/";
inline constexpr char kListSeparator = ':';
inline constexpr bool kReadsOutlastCalls = true;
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
// Loads a library from a file (for the tool's client); nullptr with the
// system's reason in *error when it cannot.
void* LoadLibraryFile(const std::string& file, std::string* error);
void* Symbol(void* library, const char* name);
void Release(void* library);

// Ends the process at once, as a kill from outside would: nothing of it runs
// any more, nothing is flushed or cleaned up.
[[noreturn]] void KillProcess();

// Gives the calling process an interrupt, as a user or the system would:
// kInterrupt is Ctrl+C (SIGINT; on Windows CTRL_C_EVENT to its console),
// kTerminate is SIGTERM (on Windows Ctrl+Break, CTRL_BREAK_EVENT).
inline constexpr int kInterrupt = 1;
inline constexpr int kTerminate = 2;
void SendInterrupt(int which);

// Runs the three around every fork of the process; Windows has no fork.
void AtFork(void (*prepare)(), void (*parent)(), void (*child)());

// Why a file name may not be used on this system beyond the separators and
// "..", or nullptr.
const char* ReservedInName(const char* name);

// After SQLite could not open a file: a cause the system knows better, such
// as another program holding the file. False when there is none.
bool ExplainOpenFailure(const std::string& file, Failure* failure);
// Whether anything (a file, a folder, a link) has the name.
bool Exists(const std::string& path);

#ifdef _WIN32
// The path for the system's wide functions: names come in the ANSI code page,
// and a path beyond 260 characters takes the long form \\?\.
std::wstring SystemPath(const std::string& path);
std::string Utf8(const std::wstring& text);  // as SQLite wants its file names
int ErrnoOf(unsigned long error);            // the errno value nearest to a system error
#endif

// For the tool, at any path length: a new folder (errno set on failure),
// whether a folder has the name, a file opened as open() would (with the
// flags every open adds), and a look at a name without following a link.
int MakeFolder(const std::string& path);
bool IsFolder(const std::string& path);
int OpenFile(const std::string& path, int flags, int mode = 0);
int StatNoFollow(const std::string& path, struct stat* info);
// A look at a name that follows a link, at any path length (errno set on
// failure); and the names in a folder but "." and "..", false when it cannot
// be listed.
int Stat(const std::string& path, struct stat* info);
bool ListNames(const std::string& folder, std::vector<std::string>* names);
// Standard output writes bytes as they are, without line-end translation.
void BinaryStandardOutput();

}  // namespace engsim::platform

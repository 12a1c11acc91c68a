// The small part of the Windows API that Retune and its framework use: on
// Windows the system's own <windows.h>, elsewhere realised on POSIX. Values
// are the platform's own, so that code written against them reads as it
// would there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// At start the current directory is taken out of the library search: the
// program's folder becomes the DLL directory (SetDllDirectoryA), so that a
// library planted in the working directory never loads, while the program's
// folder, the system folders and PATH are searched as usual. Setting the
// program's folder again restores this order; nullptr (and, under Wine, "")
// would bring the current directory back.

#else

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// Handles of distinct pointer types, as <windows.h> makes them; the names
// without its double underscore, which C++ keeps for the implementation.
struct HINSTANCE_;
struct HICON_;
struct HDC_;
using HMODULE = HINSTANCE_*;
using HICON = HICON_*;
using HCURSOR = HICON;
using HDC = HDC_*;
using FARPROC = std::intptr_t (*)();

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Messages
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_ICONERASEBKGND = 0x0027;
inline constexpr UINT WM_QUERYDRAGICON = 0x0037;
inline constexpr UINT WM_SETICON = 0x0080;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;

// Notification codes carried by WM_COMMAND
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT LBN_SELCHANGE = 1;
inline constexpr UINT CBN_SELCHANGE = 1;

// Command identifiers
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Message box kinds, shown by their icon
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
inline constexpr UINT MB_ICONMASK = 0x000000F0;

// Combo box messages (as used in dialog initialisation data)
inline constexpr WORD CB_ADDSTRING = 0x0143;

// Icon sizes for WM_SETICON
inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;

// Window styles
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// Dialog styles
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_CENTER = 0x0800;

// A font's character set: the one of the system's own locale
inline constexpr BYTE DEFAULT_CHARSET = 1;

// List box styles
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;

// Combo box styles
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_SORT = 0x0100;

// Static text styles
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_CENTERIMAGE = 0x0200;
inline constexpr DWORD SS_SUNKEN = 0x1000;
inline constexpr DWORD SS_PATHELLIPSIS = 0x8000;  // a path too long is shortened in the middle
inline constexpr DWORD SS_ELLIPSISMASK = 0xC000;

// Button styles
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;

// Edit styles
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_READONLY = 0x0800;

// Virtual keys (letters and digits are their upper-case characters)
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_F4 = 0x73;

// System metrics
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
int GetSystemMetrics(int index);

// Help commands
inline constexpr UINT HELP_CONTEXT = 0x0001;

// Library loading. A bare file name is looked up in the program's own folder,
// then in the folder given to SetDllDirectoryA, and then by the system's
// search (LD_LIBRARY_PATH, the system's folders); never in the
// working directory, whatever LD_LIBRARY_PATH says.
HMODULE LoadLibraryA(LPCSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
// A library the process holds, by the path it was loaded by or by its file
// name alone; nullptr when it holds none of that name. It neither loads the
// library nor counts a load, so it needs no FreeLibrary.
HMODULE GetModuleHandleA(LPCSTR moduleName);
BOOL SetDllDirectoryA(LPCSTR folder);  // nullptr or "" restores the default
// The path of the running program (module nullptr) or of a library it
// loaded. Returns the length copied, truncated to size - 1; 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// The calling thread's last error, as the calls above set it.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;  // a library built for another kind of machine
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
DWORD GetLastError();
void SetLastError(DWORD error);

// Files by name. A file that is neither a folder nor a regular file (a
// device, a pipe) is FILE_ATTRIBUTE_DEVICE. MoveFileExA replaces an existing
// file in one step only when told to; ErrorTextOfLastCall says why it failed.
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x00000040;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
DWORD GetFileAttributesA(LPCSTR fileName);
BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
BOOL DeleteFileA(LPCSTR fileName);

#endif  // _WIN32

// The framework's help command, which <windows.h> does not define.
inline constexpr int ID_HELP = 0xE146;  // 57670
// This layer's own error: a folder could not be listed for any other reason.
inline constexpr DWORD ERROR_CANNOT_LIST_FOLDER = 0x20000001;

// This layer's own: whether the file that LoadLibraryA takes for this name is
// a library built for the other word size (32-bit in a 64-bit program, or the
// reverse). The loader reports it as it reports a damaged file, with
// ERROR_BAD_EXE_FORMAT; only the file's header tells them apart.
BOOL IsLibraryOfOtherWordSize(LPCSTR fileName);

// This layer's own: the folders in which LoadLibraryA looks for a bare
// library name, in the order it looks.
std::vector<std::string> LibrarySearchFolders();
// This layer's own: the file that LoadLibraryA would take for a library
// name (a path is taken as it is); empty when there is none.
std::string FindLibraryFile(LPCSTR fileName);
// This layer's own: the word size a library file was built for, from its
// header: 32 or 64; 0 when the file is no library of a kind known here.
int LibraryWordSize(LPCSTR fileName);
// This layer's own: the version record of a loaded library as text ("file
// version 1.2.3.4, product version 1.2.0.0"); empty when it has none, and
// always where libraries carry no such record.
std::string LibraryVersion(HMODULE module);
// This layer's own: the code page in which the console shows 8-bit texts; 0
// when there is none or texts are bytes without a code page.
UINT ConsoleCodePage();
// This layer's own: whether an 8-bit text in code page `from` has a form in
// code page `to`, every character kept, none replaced or made alike. TRUE
// when either is 0, where texts are bytes without a code page.
BOOL HasFormInCodePage(const std::string& text, UINT from, UINT to);

// This layer's own: an 8-bit text of code page `from` in code page `to`, into
// *converted; FALSE when it is no text of `from` or a character of it has no
// form in `to` (none replaced or made alike). Unchanged when either is 0,
// where texts are bytes without a code page.
BOOL TextInCodePage(const std::string& text, UINT from, UINT to, std::string* converted);
// This layer's own: the code page of UTF-8 texts.
inline constexpr UINT kUtf8CodePage = 65001;

// This layer's own: on x86 a function either removes its arguments from the
// stack itself (__stdcall) or leaves that to its caller (__cdecl), and a call
// that assumes the wrong one leaves the caller's stack broken; elsewhere
// there is one convention. AfxCallStdcallChecked calls the function with
// the given 32-bit arguments as __stdcall does, restores the caller's stack
// whatever the function did, and sets *kept to whether the function removed
// exactly its arguments. Only where conventions differ
// (kAfxConventionsDiffer) is it built.
#if defined(_WIN32) && defined(__i386__)
inline constexpr bool kAfxConventionsDiffer = true;
#else
inline constexpr bool kAfxConventionsDiffer = false;
#endif
std::int32_t AfxCallStdcallChecked(FARPROC function, const std::uint32_t* arguments, int count, BOOL* kept);

// This layer's own: whether the stream goes to a terminal (on Windows a
// console) rather than to a file or a pipe.
BOOL IsTerminal(FILE* stream);
// This layer's own: the code page of the system's 8-bit texts, the ANSI code
// page on Windows; 0 where texts are bytes without a code page.
UINT TextCodePage();
// This layer's own: the name of the user the process runs as, and of the
// station (the computer) it runs on, in the system's 8-bit code page as the
// system gives them; empty when it gives none.
std::string UserName();
std::string StationName();
// This layer's own: the stream writes and reads bytes as they are, without
// turning line ends into the system's (Windows' text mode does).
void UseBinaryStream(FILE* stream);

// This layer's own, for programs that run in a console or a script.
// Descriptors 0, 1 and 2 that are closed are opened on the null device, so
// that no file opened later takes the place of standard output or error.
void OpenNullOnClosedStandardStreams();
// A write to a pipe whose reader has gone fails (EPIPE) instead of ending the
// process; on Windows it always does.
void IgnoreBrokenPipe();
// Interrupts: Ctrl+C, SIGTERM and SIGHUP; on Windows Ctrl+C, Ctrl+Break and
// the console being closed. From WatchInterrupts on, the first one is only
// counted (InterruptCount), for the program to stop at a safe point; a
// second Ctrl+C (or SIGTERM) ends the process at once with `statusOnSecond`.
// When the console is closed, the system waits a few seconds for the program
// to end before ending it.
void WatchInterrupts(int statusOnSecond);
int InterruptCount();
// This layer's own: a new file, written only at its end, through a view of
// it in memory. An append is no call to write, yet its bytes are the
// system's at once: however the process ends, they reach the file. The file
// grows in steps reserved on its disk, so that a full disk fails an append
// rather than the process; past the bytes appended it holds zeros until
// Close cuts it to its length. Whatever another program does to the file
// meanwhile (cut it, empty it, remove or move it) fails an append within
// milliseconds, or the next sync or the close, instead of the process, and a
// file cut, emptied or removed is written again whole from the bytes
// appended, which the object keeps. On
// Windows the system keeps a mapped file from being cut or removed; on a
// network drive, which may drop, each append is a write of its own.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile() { Close(); }
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Creates the file, which must not exist (O_EXCL, CREATE_NEW). FALSE,
    // with the system's text in *why, when it cannot.
    BOOL Create(LPCSTR name, std::string* why);
    BOOL IsOpen() const { return m_file != -1; }
    // FALSE when the bytes could not be put into the file; then none of them
    // is in it, Problem says why, and every later append fails too.
    BOOL Append(std::string_view bytes);
    // Makes what was appended durable on its disk; FALSE, with Problem, when
    // it is not, or the file is no longer whole where it was made.
    BOOL Sync();
    // Cuts the file to its length, makes it durable and closes it; FALSE
    // when any of that failed. Closing a closed file does nothing.
    BOOL Close();
    // Why the last call failed, in the system's words or this layer's.
    const std::string& Problem() const { return m_problem; }

private:
    // The calls that a test can make fail (see docs/testing.md), and what it
    // can have done to the file as if by another program.
    enum Call { kCreate, kWrite, kGrow, kSync, kClose, kCut, kEmpty, kRemove, kMove, kCalls };
    static void ReadFaults();  // at each creation
    static bool Injected(Call call);
    void Simulate();  // what another program does to the file, when a test asks for it
    BOOL Fail(std::string why);
    BOOL FailWithSystemText();
    // Whether the file is still whole under its name; else *why says what
    // was done to it, and *lost whether its bytes must be written again.
    bool IsWhole(std::string* why, bool* lost) const;
    void WriteAgain();
    // FALSE, failed, when the file is no longer whole: written again then, if its bytes were lost.
    bool StillWhole();
    static constexpr const char* kInjectedFault = "Input/output error (made to fail by RETUNE_APPEND_FILE_FAULTS)";

    // The file's next size: twice its size, from 64 KiB, in steps of at most
    // 64 MiB, and room for `more` bytes.
    static std::size_t NextCapacity(std::size_t capacity, std::size_t length, std::size_t more);
    BOOL Grow(std::size_t more);

    std::intptr_t m_file = -1;  // the descriptor, or on Windows the handle
    void* m_mapping = nullptr;  // on Windows, the mapping the view is of
    char* m_view = nullptr;     // none where each append is a write
    std::size_t m_length = 0;
    std::size_t m_capacity = 0;
    std::string m_name;
    std::string m_appended;  // every byte appended, to write the file again from
    std::string m_problem;
    bool m_failed = false;
    std::int64_t m_lookedAt = 0;  // when the file was last looked at, steady nanoseconds
    static constexpr std::int64_t kLookEvery = 10'000'000;
};
// The system's text for the error that the last C library call left (errno).
std::string ErrorTextOfLastCall();
// Whether two paths name the same file (the same device and file number),
// however each is written; when either cannot be reached, whether the names
// are the same (on Windows, letter case ignored).
BOOL IsSameFile(LPCSTR first, LPCSTR second);
// A lock on a file that the system releases when the process ends, however it
// ends: shared or exclusive, never waiting. Returns a handle for
// UnlockRunFile, or nullptr with *taken telling whether another process holds
// it (FALSE: the file could not be opened).
void* LockRunFile(LPCSTR name, BOOL exclusive, BOOL* taken);
void UnlockRunFile(void* lock);
// Such a lock, held while the object lives.
class RunFileLock {
public:
    RunFileLock() = default;
    ~RunFileLock() { UnlockRunFile(m_lock); }
    RunFileLock(const RunFileLock&) = delete;
    RunFileLock& operator=(const RunFileLock&) = delete;
    // As LockRunFile; TRUE when taken.
    bool Take(LPCSTR name, BOOL exclusive, BOOL* taken)
    {
        UnlockRunFile(m_lock);
        m_lock = LockRunFile(name, exclusive, taken);
        return m_lock != nullptr;
    }
    void Release()
    {
        UnlockRunFile(m_lock);
        m_lock = nullptr;
    }

private:
    void* m_lock = nullptr;
};
// A text in the system's 8-bit code page (TextCodePage) as the stream
// should get it: in the console's own code page when the stream goes to a
// console that shows another; a file or a pipe gets the bytes unchanged.
std::string TextForStream(FILE* stream, std::string_view text);

// Debug-build assertion: reports and goes on, never aborts.
void AfxAssertFailed(const char* file, int line, const char* expression);
#ifdef NDEBUG
#define ASSERT(expr) ((void)0)
#else
#define ASSERT(expr) ((expr) ? (void)0 : AfxAssertFailed(__FILE__, __LINE__, #expr))
#endif

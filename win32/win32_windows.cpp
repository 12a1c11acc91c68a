// On Windows the layer is the system itself; only the library search order
// is set here, before main runs, and a library's word size is read here.
#include "win32/win32.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string FolderOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The program's own folder as the DLL directory takes the current directory
// out of the search, on Windows and under Wine alike (Wine keeps it for the
// empty directory ""), and leaves the system folders and PATH in it.
BOOL SearchProgramFolderNotCurrentDirectory()
{
    std::string path(32768, '\0');
    const DWORD size = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(size);
    const std::string folder = FolderOf(path);
    return SetDllDirectoryA(folder.c_str());
}

// Where the system looks for a bare library name once the current directory
// is out of the search: the program's folder, the DLL directory, the system's
// folders, PATH.
std::vector<std::string> SearchedFolders()
{
    std::string buffer(32768, '\0');
    std::vector<std::string> folders;
    const auto add = [&](DWORD size) {
        if (size > 0 && size < buffer.size()) folders.push_back(buffer.substr(0, size));
    };
    const DWORD program = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (program > 0 && program < buffer.size()) folders.push_back(FolderOf(buffer.substr(0, program)));
    add(GetDllDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data()));
    add(GetSystemDirectoryA(buffer.data(), static_cast<UINT>(buffer.size())));
    add(GetWindowsDirectoryA(buffer.data(), static_cast<UINT>(buffer.size())));
    const DWORD path = GetEnvironmentVariableA("PATH", buffer.data(), static_cast<DWORD>(buffer.size()));
    if (path > 0 && path < buffer.size()) {
        const std::string entries = buffer.substr(0, path);
        for (std::size_t start = 0; start <= entries.size();) {
            std::size_t end = entries.find(';', start);
            if (end == std::string::npos) end = entries.size();
            if (end > start) folders.push_back(entries.substr(start, end - start));
            start = end + 1;
        }
    }
    return folders;
}

// The machine a Windows image is built for, from its PE header; 0 when the
// file is no such image.
WORD MachineOf(const std::string& file)
{
    std::ifstream image(file, std::ios::binary);
    char dos[64] = {};
    if (!image.read(dos, sizeof dos) || std::memcmp(dos, "MZ", 2) != 0) return 0;
    std::uint32_t peOffset = 0;
    std::memcpy(&peOffset, dos + 0x3C, sizeof peOffset);
    char pe[6] = {};
    if (!image.seekg(peOffset) || !image.read(pe, sizeof pe) || std::memcmp(pe, "PE\0\0", 4) != 0) return 0;
    WORD machine = 0;
    std::memcpy(&machine, pe + 4, sizeof machine);
    return machine;
}

}  // namespace

std::string FindLibraryFile(LPCSTR fileName)
{
    if (!fileName || !*fileName) return {};
    const std::string name(fileName);
    std::vector<std::string> candidates;
    if (name.find_first_of("\\/") != std::string::npos)
        candidates.push_back(name);
    else
        for (const std::string& folder : SearchedFolders()) candidates.push_back(folder + '\\' + name);
    for (const std::string& candidate : candidates) {
        const DWORD attributes = GetFileAttributesA(candidate.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return candidate;
    }
    return {};
}

BOOL IsLibraryOfOtherWordSize(LPCSTR fileName)
{
    const int wordSize = LibraryWordSize(FindLibraryFile(fileName).c_str());
    return wordSize != 0 && wordSize != static_cast<int>(8 * sizeof(void*));
}

std::vector<std::string> LibrarySearchFolders()
{
    // The DLL directory is the program's folder unless chosen otherwise: each folder once.
    std::vector<std::string> folders;
    for (const std::string& folder : SearchedFolders())
        if (std::none_of(folders.begin(), folders.end(),
                         [&](const std::string& seen) { return lstrcmpiA(seen.c_str(), folder.c_str()) == 0; }))
            folders.push_back(folder);
    return folders;
}

int LibraryWordSize(LPCSTR fileName)
{
    if (!fileName) return 0;
    switch (MachineOf(fileName)) {
    case IMAGE_FILE_MACHINE_I386: return 32;
    case IMAGE_FILE_MACHINE_AMD64: return 64;
    default: return 0;
    }
}

std::string LibraryVersion(HMODULE module)
{
    // The fixed part of the version record, found by its signature; read
    // from the library's resources, so that no other system library is needed.
    const HRSRC found = module ? FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16)) : nullptr;
    const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const auto* data = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
    if (!data) return {};
    const DWORD size = SizeofResource(module, found);
    for (DWORD at = 0; at + sizeof(VS_FIXEDFILEINFO) <= size; at += 4) {
        VS_FIXEDFILEINFO info;
        std::memcpy(&info, data + at, sizeof info);
        if (info.dwSignature != 0xFEEF04BD) continue;
        const auto version = [](DWORD high, DWORD low) {
            return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
                   std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
        };
        return "file version " + version(info.dwFileVersionMS, info.dwFileVersionLS) + ", product version " +
               version(info.dwProductVersionMS, info.dwProductVersionLS);
    }
    return {};
}

UINT ConsoleCodePage()
{
    return GetConsoleOutputCP();
}

BOOL HasFormInCodePage(const std::string& text, UINT from, UINT to)
{
    if (from == 0 || to == 0 || text.empty()) return TRUE;
    const int length = static_cast<int>(text.size());
    const int wideLength = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wideLength <= 0) return FALSE;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), wideLength);
    if (to == CP_UTF8 || to == CP_UTF7) return TRUE;  // every character has a form there
    BOOL replaced = FALSE;
    const int converted =
        WideCharToMultiByte(to, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, nullptr, 0, nullptr, &replaced);
    return converted > 0 && !replaced;
}

BOOL TextInCodePage(const std::string& text, UINT from, UINT to, std::string* converted)
{
    if (from == 0 || to == 0 || from == to || text.empty()) {
        *converted = text;
        return TRUE;
    }
    const int length = static_cast<int>(text.size());
    const int wideLength = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wideLength <= 0) return FALSE;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), wideLength);
    // UTF-8 and UTF-7 take no flags and have a form for every character.
    const bool unicode = to == CP_UTF8 || to == CP_UTF7;
    BOOL replaced = FALSE;
    const int narrow = WideCharToMultiByte(to, unicode ? 0 : WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, nullptr, 0,
                                           nullptr, unicode ? nullptr : &replaced);
    if (narrow <= 0 || replaced) return FALSE;
    std::string result(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(to, unicode ? 0 : WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, result.data(), narrow, nullptr,
                        unicode ? nullptr : &replaced);
    if (replaced) return FALSE;
    *converted = std::move(result);
    return TRUE;
}

#if defined(__i386__)
// Pushes the arguments (the last first) on a stack aligned to 16 bytes, calls
// the function, notes by how many bytes the stack pointer moved back up
// during the call (the arguments the function removed), and takes the
// stack pointer back from a register that every convention preserves.
extern "C" std::int32_t win32_call_counting(FARPROC function, const std::uint32_t* arguments, std::uint32_t count,
                                            std::uint32_t* removed);
asm(R"(
    .text
    .globl _win32_call_counting
    .def _win32_call_counting; .scl 2; .type 32; .endef
_win32_call_counting:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %esp, %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    leal (,%ecx,4), %eax
    subl %eax, %esp
    andl $-16, %esp
    addl %eax, %esp
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  movl %esp, %ebx
    call *8(%ebp)
    movl %esp, %ecx
    subl %ebx, %ecx
    movl 20(%ebp), %edx
    movl %ecx, (%edx)
    movl %edi, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

std::int32_t AfxCallStdcallChecked(FARPROC function, const std::uint32_t* arguments, int count, BOOL* kept)
{
    std::uint32_t removed = 0;
    const auto words = static_cast<std::uint32_t>(count);
    const std::int32_t result = win32_call_counting(function, arguments, words, &removed);
    *kept = removed == 4 * words;
    return result;
}
#endif

// Kept in every program by the linker (see CMakeLists.txt), so that the
// search order is safe before any code of the program loads a library.
extern "C" const BOOL win32_dll_search_safe = SearchProgramFolderNotCurrentDirectory();

BOOL IsTerminal(FILE* stream)
{
    // A console answers for its mode; a file, a pipe and NUL do not.
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

UINT TextCodePage()
{
    return GetACP();
}

void UseBinaryStream(FILE* stream)
{
    _setmode(_fileno(stream), _O_BINARY);
}

namespace {

// What the environment says, when the system itself could not say.
std::string FromEnvironment(LPCSTR variable)
{
    char value[512] = "";
    const DWORD length = GetEnvironmentVariableA(variable, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

}  // namespace

std::string UserName()
{
    char name[257] = "";  // UNLEN + 1
    DWORD size = sizeof name;
    if (GetUserNameA(name, &size) && size > 1) return std::string(name, size - 1);
    return FromEnvironment("USERNAME");
}

std::string StationName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD size = sizeof name;
    if (GetComputerNameA(name, &size) && size > 0) return std::string(name, size);
    return FromEnvironment("COMPUTERNAME");
}

void OpenNullOnClosedStandardStreams()
{
    // A descriptor of the C runtime without a handle behind it is free, and the
    // next file opened would take it.
    for (int fd = 0; fd <= 2; ++fd) {
        // -1: no handle; -2: the runtime's mark for a stream without a console.
        const intptr_t handle = _get_osfhandle(fd);
        if (handle != -1 && handle != -2) continue;
        const int null = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
        if (null != fd && null != -1) {
            _dup2(null, fd);
            _close(null);
        }
        FILE* stream = fd == 0 ? stdin : fd == 1 ? stdout : stderr;
        if (_fileno(stream) < 0) std::freopen("NUL", fd == 0 ? "rb" : "wb", stream);
    }
}

void IgnoreBrokenPipe() {}

namespace {

volatile LONG g_interrupts = 0;
int g_statusOnSecond = 130;

BOOL WINAPI CountInterrupt(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    if (InterlockedIncrement(&g_interrupts) > 1 && event != CTRL_CLOSE_EVENT)
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(g_statusOnSecond));
    // Returning from the close event ends the process: the handler waits
    // instead, while the program stops and ends itself.
    if (event == CTRL_CLOSE_EVENT) Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void WatchInterrupts(int statusOnSecond)
{
    g_statusOnSecond = statusOnSecond;
    SetConsoleCtrlHandler(CountInterrupt, TRUE);
}

int InterruptCount()
{
    return static_cast<int>(g_interrupts);
}

namespace {

std::string SystemText(DWORD error)
{
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string result = length ? std::string(text, length) : "error " + std::to_string(error);
    if (text) LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.'))
        result.pop_back();
    return result;
}

}  // namespace

namespace {

// A view of a file on a network drive that drops ends the process at its
// next access: there the file is written call by call.
bool IsOnNetworkDrive(LPCSTR name)
{
    char full[MAX_PATH * 4] = "";
    char volume[MAX_PATH * 4] = "";
    const DWORD length = GetFullPathNameA(name, sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) return true;  // unknown: the safe way
    if (!GetVolumePathNameA(full, volume, sizeof volume)) return true;
    return GetDriveTypeA(volume) == DRIVE_REMOTE || (full[0] == '\\' && full[1] == '\\');
}

}  // namespace

BOOL AppendFile::FailWithSystemText()
{
    return Fail(ErrorTextOfLastCall());
}

BOOL AppendFile::Create(LPCSTR name, std::string* why)
{
    // Without FILE_SHARE_DELETE: no other program removes or moves it while it is written.
    ReadFaults();
    if (Injected(kCreate)) {
        *why = kInjectedFault;
        return FALSE;
    }
    const HANDLE handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *why = SystemText(GetLastError());
        return FALSE;
    }
    m_file = reinterpret_cast<std::intptr_t>(handle);
    m_name = name;
    m_failed = false;
    if (IsOnNetworkDrive(name)) return TRUE;
    if (!Grow(0)) {
        *why = m_problem;
        Close();
        DeleteFileA(name);
        return FALSE;
    }
    return TRUE;
}

BOOL AppendFile::Grow(std::size_t more)
{
    const std::uint64_t capacity = NextCapacity(m_capacity, m_length, more);
    if (Injected(kGrow)) return Fail(kInjectedFault);
    // The mapping makes the file as long as itself, its room taken on the disk.
    const HANDLE mapping =
        CreateFileMappingA(reinterpret_cast<HANDLE>(m_file), nullptr, PAGE_READWRITE,
                           static_cast<DWORD>(capacity >> 32), static_cast<DWORD>(capacity), nullptr);
    if (!mapping) return FailWithSystemText();
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(capacity));
    if (!view) {
        FailWithSystemText();
        CloseHandle(mapping);
        return FALSE;
    }
    if (m_view) UnmapViewOfFile(m_view);
    if (m_mapping) CloseHandle(m_mapping);
    m_mapping = mapping;
    m_view = static_cast<char*>(view);
    m_capacity = static_cast<std::size_t>(capacity);
    return TRUE;
}

void AppendFile::Simulate()
{
    // Another program's try: the system refuses to cut a mapped file, or to
    // remove or move one opened without FILE_SHARE_DELETE.
    const HANDLE file = reinterpret_cast<HANDLE>(m_file);
    if (Injected(kCut) || Injected(kEmpty)) {
        const HANDLE other = CreateFileA(m_name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (other != INVALID_HANDLE_VALUE) {
            SetEndOfFile(other);
            CloseHandle(other);
        }
    }
    if (Injected(kRemove)) DeleteFileA(m_name.c_str());
    if (Injected(kMove)) MoveFileA(m_name.c_str(), (m_name + ".moved").c_str());
    (void)file;
}

bool AppendFile::IsWhole(std::string* why, bool* lost) const
{
    *lost = false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(m_file), &size)) {
        *why = ErrorTextOfLastCall();
        return false;
    }
    if (static_cast<std::uint64_t>(size.QuadPart) < (m_view ? m_capacity : m_length)) {
        *why = size.QuadPart == 0 ? "another program emptied it" : "another program cut it short";
        *lost = true;
        return false;
    }
    return true;
}

void AppendFile::WriteAgain()
{
    const HANDLE file = reinterpret_cast<HANDLE>(m_file);
    LARGE_INTEGER start{};
    bool written = SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
    for (std::size_t done = 0; written && done < m_appended.size();) {
        DWORD count = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(m_appended.size() - done, 1 << 20));
        written = WriteFile(file, m_appended.data() + done, chunk, &count, nullptr) && count > 0;
        done += count;
    }
    written = written && FlushFileBuffers(file);
    m_problem += written ? "; it was written again whole from the records the run holds"
                         : "; it could not be written again (" + ErrorTextOfLastCall() + ")";
}

BOOL AppendFile::Append(std::string_view bytes)
{
    if (m_failed || m_file == -1) return FALSE;
    if (Injected(kWrite)) return Fail(kInjectedFault);
    Simulate();
    if (!m_view) {
        // On a network drive: a write of its own, which fails as a call.
        DWORD count = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(m_file), bytes.data(), static_cast<DWORD>(bytes.size()), &count,
                       nullptr) ||
            count != bytes.size())
            return FailWithSystemText();
    } else {
        if (bytes.size() > m_capacity - m_length && !Grow(bytes.size())) return FALSE;
        std::memcpy(m_view + m_length, bytes.data(), bytes.size());
    }
    m_appended.append(bytes);
    m_length += bytes.size();
    return TRUE;
}

BOOL AppendFile::Sync()
{
    if (m_file == -1) return TRUE;
    if (m_failed) return FALSE;
    if (Injected(kSync)) return Fail(kInjectedFault);
    if (!StillWhole()) return FALSE;
    if (m_view && !FlushViewOfFile(m_view, m_length)) return FailWithSystemText();
    return FlushFileBuffers(reinterpret_cast<HANDLE>(m_file)) || FailWithSystemText();
}

BOOL AppendFile::Close()
{
    if (m_file == -1) return TRUE;
    const HANDLE file = reinterpret_cast<HANDLE>(m_file);
    BOOL done = TRUE;
    // The file can be cut only once no view or mapping of it is left.
    if (m_view) done = UnmapViewOfFile(m_view);
    if (m_mapping) done = CloseHandle(m_mapping) && done;
    LARGE_INTEGER length{};
    length.QuadPart = static_cast<LONGLONG>(m_length);
    done = SetFilePointerEx(file, length, nullptr, FILE_BEGIN) && SetEndOfFile(file) && done;
    done = FlushFileBuffers(file) && done;
    if (Injected(kClose)) done = Fail(kInjectedFault);
    if (!done && !m_failed) FailWithSystemText();
    done = CloseHandle(file) && done;
    m_file = -1;
    m_mapping = nullptr;
    m_view = nullptr;
    m_length = m_capacity = 0;
    m_appended.clear();
    m_appended.shrink_to_fit();
    return done;
}

std::string ErrorTextOfLastCall()
{
    // The C runtime's errno says less than the system's own error, when there is one.
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? SystemText(error) : std::strerror(errno);
}

BOOL IsSameFile(LPCSTR first, LPCSTR second)
{
    BY_HANDLE_FILE_INFORMATION info[2]{};
    LPCSTR names[2] = {first, second};
    bool known = true;
    for (int i = 0; i < 2 && known; ++i) {
        const HANDLE handle = CreateFileA(names[i], 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info[i]);
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    if (!known) return lstrcmpiA(first, second) == 0;
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

namespace {

// The locked bytes lie far beyond the end of the file: a lock on Windows
// keeps others from reading the bytes it covers, and the engineering system
// must still read the whole file.
constexpr DWORD kLockOffsetHigh = 0x7fffffff;

}  // namespace

void* LockRunFile(LPCSTR name, BOOL exclusive, BOOL* taken)
{
    *taken = FALSE;
    const HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    if (!LockFileEx(handle, (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        *taken = GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING;
        CloseHandle(handle);
        return nullptr;
    }
    return handle;
}

void UnlockRunFile(void* lock)
{
    if (lock) CloseHandle(static_cast<HANDLE>(lock));
}

std::string TextForStream(FILE* stream, std::string_view text)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return std::string(text);
    const UINT console = GetConsoleOutputCP();
    const UINT ansi = GetACP();
    if (console == 0 || console == ansi || text.empty()) return std::string(text);
    // Through UTF-16, as the system converts between code pages.
    const int length = static_cast<int>(text.size());
    const int wide = MultiByteToWideChar(ansi, 0, text.data(), length, nullptr, 0);
    std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(ansi, 0, text.data(), length, utf16.data(), wide);
    const int narrow = WideCharToMultiByte(console, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(console, 0, utf16.data(), wide, converted.data(), narrow, nullptr, nullptr);
    return converted;
}

// The Windows-API layer realised on POSIX.
#include "win32/win32.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <link.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cstdio>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The folder that SetDllDirectoryA chose; empty for the program's own folder.
std::string g_dllDirectory;

std::string InFolder(const std::string& folder, const std::string& name)
{
    std::string path = folder;
    path += '/';
    path += name;
    return path;
}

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
            const std::string candidate = InFolder(entry.empty() ? std::string(".") : entry, fileName);
            if (access(candidate.c_str(), F_OK) == 0) return true;
        }
        start = end + 1;
    }
    return false;
}

// The error of a failed load, as Windows tells it: a file that is no library
// for this program is a bad image, a folder is denied, anything else is a
// module not found. The first file found in the search is the one told of.
thread_local DWORD t_loadError = ERROR_SUCCESS;

DWORD LoadErrorOf(const char* reason)
{
    if (!reason) return ERROR_MOD_NOT_FOUND;
    for (const char* badImage : {"wrong ELF class", "invalid ELF header", "file too short"})
        if (std::strstr(reason, badImage)) return ERROR_BAD_EXE_FORMAT;
    if (std::strstr(reason, "Is a directory")) return ERROR_ACCESS_DENIED;
    return ERROR_MOD_NOT_FOUND;
}

void* Open(const std::string& path)
{
    // dlopen counts the loads of one library itself, as FreeLibrary expects.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && t_loadError == ERROR_MOD_NOT_FOUND) t_loadError = LoadErrorOf(dlerror());
    return handle;
}

// The folders a bare name is looked for in, in order, before the system's own.
std::vector<std::string> SearchedFolders()
{
    std::vector<std::string> folders = {ProgramFolder(), g_dllDirectory};
    std::erase(folders, std::string());
    return folders;
}

HMODULE Load(const std::string& name)
{
    if (name.find('/') != std::string::npos) return static_cast<HMODULE>(Open(name));
    for (const std::string& folder : SearchedFolders())
        if (void* handle = Open(InFolder(folder, name))) return static_cast<HMODULE>(handle);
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

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    if (!moduleName || !*moduleName) return nullptr;
    std::string path(moduleName);
    if (path.find('/') == std::string::npos) {
        // A file name alone names the loaded library of that name, wherever
        // it was loaded from, as on Windows.
        struct Search {
            const std::string& name;
            std::string found;
        } search{path, {}};
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* data) {
                Search& s = *static_cast<Search*>(data);
                const std::string loaded = info->dlpi_name ? info->dlpi_name : "";
                const std::size_t slash = loaded.rfind('/');
                if (slash == std::string::npos || loaded.compare(slash + 1, std::string::npos, s.name) != 0) return 0;
                s.found = loaded;
                return 1;
            },
            &search);
        if (search.found.empty()) return nullptr;
        path = search.found;
    }
    // The count that asking takes is given back at once: the library stays
    // exactly as loaded as it was.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return static_cast<HMODULE>(handle);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    if (!fileName || size == 0) return 0;
    std::string path;
    if (module) {
        // The loader keeps the path it opened the library by.
        link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name) return 0;
        path = map->l_name;
    } else {
        char program[4096];
        const ssize_t length = readlink("/proc/self/exe", program, sizeof program);
        if (length <= 0 || static_cast<std::size_t>(length) == sizeof program) return 0;
        path.assign(program, static_cast<std::size_t>(length));
    }
    const DWORD copied = std::min<DWORD>(static_cast<DWORD>(path.size()), size - 1);
    std::memcpy(fileName, path.data(), copied);
    fileName[copied] = '\0';
    return copied;
}

namespace {

// The word size of an ELF file from its class; 0 for another file, -1 when
// it cannot be read.
int WordSizeOf(const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    unsigned char ident[5] = {};
    if (!file.read(reinterpret_cast<char*>(ident), sizeof ident)) return -1;
    if (std::memcmp(ident,
                    "\x7f"
                    "ELF",
                    4) != 0)
        return 0;
    return ident[4] == 1 ? 32 : ident[4] == 2 ? 64 : 0;  // ELFCLASS32, ELFCLASS64
}

}  // namespace

std::string FindLibraryFile(LPCSTR fileName)
{
    if (!fileName || !*fileName) return {};
    const std::string name(fileName);
    std::vector<std::string> candidates;
    if (name.find('/') != std::string::npos)
        candidates.push_back(name);
    else
        for (const std::string& folder : SearchedFolders()) candidates.push_back(InFolder(folder, name));
    for (const std::string& candidate : candidates)
        if (WordSizeOf(candidate) >= 0) return candidate;
    return {};
}

BOOL IsLibraryOfOtherWordSize(LPCSTR fileName)
{
    const int wordSize = LibraryWordSize(FindLibraryFile(fileName).c_str());
    return wordSize != 0 && wordSize != static_cast<int>(8 * sizeof(void*));
}

std::vector<std::string> LibrarySearchFolders()
{
    std::vector<std::string> folders = SearchedFolders();
    // Then the system's search: the absolute entries of LD_LIBRARY_PATH; the
    // system's own folders, which its cache knows, come after them.
    if (const char* libraryPath = std::getenv("LD_LIBRARY_PATH")) {
        const std::string entries(libraryPath);
        for (std::size_t start = 0; start <= entries.size();) {
            std::size_t end = entries.find(':', start);
            if (end == std::string::npos) end = entries.size();
            const std::string entry = entries.substr(start, end - start);
            if (!entry.empty() && entry.front() == '/' &&
                std::find(folders.begin(), folders.end(), entry) == folders.end())
                folders.push_back(entry);
            start = end + 1;
        }
    }
    return folders;
}

int LibraryWordSize(LPCSTR fileName)
{
    return fileName ? std::max(WordSizeOf(fileName), 0) : 0;
}

std::string LibraryVersion(HMODULE)
{
    return {};
}

UINT ConsoleCodePage()
{
    return 0;
}

BOOL HasFormInCodePage(const std::string&, UINT, UINT)
{
    return TRUE;
}

BOOL TextInCodePage(const std::string& text, UINT, UINT, std::string* converted)
{
    *converted = text;
    return TRUE;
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

DWORD GetFileAttributesA(LPCSTR fileName)
{
    struct stat status {};
    if (stat(fileName, &status) != 0) return INVALID_FILE_ATTRIBUTES;
    if (S_ISDIR(status.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    return S_ISREG(status.st_mode) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DEVICE;
}

BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags)
{
    const unsigned int noReplace = flags & MOVEFILE_REPLACE_EXISTING ? 0 : RENAME_NOREPLACE;
    return renameat2(AT_FDCWD, existingFileName, AT_FDCWD, newFileName, noReplace) == 0;
}

BOOL DeleteFileA(LPCSTR fileName)
{
    return unlink(fileName) == 0;
}

BOOL IsTerminal(FILE* stream)
{
    return isatty(fileno(stream));
}

UINT TextCodePage()
{
    return 0;
}

void UseBinaryStream(FILE*) {}

std::string UserName()
{
    // The account's name, not $USER, which anyone can set.
    std::vector<char> room(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, room.data(), room.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return {};
}

std::string StationName()
{
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

void OpenNullOnClosedStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor: this one, as those below are open.
        const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null != fd && null != -1) {
            dup2(null, fd);
            close(null);
        }
    }
}

void IgnoreBrokenPipe()
{
    signal(SIGPIPE, SIG_IGN);
}

namespace {

volatile sig_atomic_t g_interrupts = 0;
volatile sig_atomic_t g_statusOnSecond = 130;

void CountInterrupt(int)
{
    // Only what is safe in a signal handler: a count, and _exit.
    if (g_interrupts > 0) _exit(g_statusOnSecond);
    g_interrupts = g_interrupts + 1;
}

}  // namespace

void WatchInterrupts(int statusOnSecond)
{
    g_statusOnSecond = statusOnSecond;
    struct sigaction action {};
    action.sa_handler = CountInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a write under way completes
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int InterruptCount()
{
    return g_interrupts;
}

namespace {

// A write through a view of a file that another program cut short raises
// SIGBUS. An append that meets it jumps back into itself and fails instead.
thread_local sigjmp_buf* t_appending = nullptr;
struct sigaction g_busBefore {};

void OnBusError(int signal)
{
    if (sigjmp_buf* appending = t_appending) {
        t_appending = nullptr;
        siglongjmp(*appending, 1);
    }
    // Not an append's: as the process had it, once the faulting access runs again.
    sigaction(signal, &g_busBefore, nullptr);
}

void CatchBusErrorsOfAppends()
{
    static const bool caught = [] {
        struct sigaction action {};
        action.sa_handler = OnBusError;
        sigemptyset(&action.sa_mask);
        // Left through siglongjmp: the signal must not stay blocked.
        action.sa_flags = SA_NODEFER;
        return sigaction(SIGBUS, &action, &g_busBefore) == 0;
    }();
    (void)caught;
}

}  // namespace

BOOL AppendFile::FailWithSystemText()
{
    return Fail(std::strerror(errno));
}

BOOL AppendFile::Create(LPCSTR name, std::string* why)
{
    CatchBusErrorsOfAppends();
    ReadFaults();
    if (Injected(kCreate)) {
        *why = kInjectedFault;
        return FALSE;
    }
    const int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd == -1) {
        *why = std::strerror(errno);
        return FALSE;
    }
    m_file = fd;
    m_name = name;
    m_failed = false;
    if (!Grow(0)) {
        *why = m_problem;
        Close();
        unlink(name);
        return FALSE;
    }
    return TRUE;
}

BOOL AppendFile::Grow(std::size_t more)
{
    const std::size_t capacity = NextCapacity(m_capacity, m_length, more);
    if (Injected(kGrow)) return Fail(kInjectedFault);
    // Reserved, not only sized: a page of a sparse file that the disk has no
    // room for would end the process when written through the view.
    if (const int error = posix_fallocate(static_cast<int>(m_file), 0, static_cast<off_t>(capacity)); error != 0) {
        errno = error;
        return FailWithSystemText();
    }
    void* view = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, static_cast<int>(m_file), 0);
    if (view == MAP_FAILED) return FailWithSystemText();
    if (m_view) munmap(m_view, m_capacity);
    m_view = static_cast<char*>(view);
    m_capacity = capacity;
    return TRUE;
}

void AppendFile::Simulate()
{
    const int fd = static_cast<int>(m_file);
    if (Injected(kCut) && ftruncate(fd, static_cast<off_t>(m_length / 2)) != 0) return;
    if (Injected(kEmpty) && ftruncate(fd, 0) != 0) return;
    if (Injected(kRemove)) unlink(m_name.c_str());
    if (Injected(kMove)) rename(m_name.c_str(), (m_name + ".moved").c_str());
}

bool AppendFile::IsWhole(std::string* why, bool* lost) const
{
    struct stat file {};
    struct stat named {};
    *lost = false;
    if (fstat(static_cast<int>(m_file), &file) != 0) {
        *why = std::strerror(errno);
    } else if (file.st_nlink == 0) {
        *why = "another program removed it";
        *lost = true;
    } else if (static_cast<std::size_t>(file.st_size) < m_capacity) {
        *why = file.st_size == 0 ? "another program emptied it" : "another program cut it short";
        *lost = true;
    } else if (stat(m_name.c_str(), &named) != 0 || named.st_dev != file.st_dev || named.st_ino != file.st_ino) {
        *why = "another program moved it away from its name; the file it was moved to holds every record";
    } else {
        return true;
    }
    return false;
}

void AppendFile::WriteAgain()
{
    // Removed: made anew under its name. Cut or emptied: its bytes put back.
    struct stat file {};
    const int own = static_cast<int>(m_file);
    const bool removed = fstat(own, &file) != 0 || file.st_nlink == 0;
    const int fd = removed ? open(m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666) : own;
    bool written = fd != -1 && ftruncate(fd, static_cast<off_t>(m_appended.size())) == 0;
    for (std::size_t done = 0; written && done < m_appended.size();) {
        const ssize_t count = pwrite(fd, m_appended.data() + done, m_appended.size() - done, static_cast<off_t>(done));
        written = count > 0;
        done += written ? static_cast<std::size_t>(count) : 0;
    }
    written = written && fsync(fd) == 0;
    const std::string error = std::strerror(errno);
    if (removed && fd != -1) close(fd);
    m_problem += written ? "; it was written again whole from the records the run holds"
                         : "; it could not be written again (" + error + ")";
}

BOOL AppendFile::Append(std::string_view bytes)
{
    if (m_failed || m_file == -1) return FALSE;
    if (Injected(kWrite)) return Fail(kInjectedFault);
    Simulate();
    if (bytes.size() > m_capacity - m_length && !Grow(bytes.size())) return FALSE;
    // A look at the file every few milliseconds, far cheaper than one a
    // record: a run stops soon after another program took the file from it,
    // and what it appended meanwhile is written again from what it holds.
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    if (now - m_lookedAt >= kLookEvery) {
        m_lookedAt = now;
        struct stat file {};
        if (fstat(static_cast<int>(m_file), &file) != 0) return FailWithSystemText();
        if ((file.st_nlink == 0 || static_cast<std::size_t>(file.st_size) < m_capacity) && !StillWhole()) return FALSE;
    }
    sigjmp_buf appending;
    if (sigsetjmp(appending, 0) != 0) {
        std::string why = "another program cut it short";
        bool lost = false;
        IsWhole(&why, &lost);
        Fail("the journal file is no longer whole: " + why);
        WriteAgain();
        return FALSE;
    }
    t_appending = &appending;
    std::memcpy(m_view + m_length, bytes.data(), bytes.size());
    t_appending = nullptr;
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
    // On Linux a shared view's pages are the file's own cached pages: syncing
    // the file writes what was put through the view, without an msync first.
    return fdatasync(static_cast<int>(m_file)) == 0 || FailWithSystemText();
}

BOOL AppendFile::Close()
{
    if (m_file == -1) return TRUE;
    const int fd = static_cast<int>(m_file);
    BOOL done = TRUE;
    // Taken from it since the last look: written again before it is closed.
    if (!m_failed && !StillWhole()) done = FALSE;
    if (m_view) done = munmap(m_view, m_capacity) == 0 && done;
    done = ftruncate(fd, static_cast<off_t>(m_length)) == 0 && done;
    done = fsync(fd) == 0 && done;
    if (Injected(kClose)) done = Fail(kInjectedFault);
    if (!done && !m_failed) FailWithSystemText();
    done = close(fd) == 0 && done;
    m_file = -1;
    m_view = nullptr;
    m_length = m_capacity = 0;
    m_appended.clear();
    m_appended.shrink_to_fit();
    return done;
}

std::string ErrorTextOfLastCall()
{
    return std::strerror(errno);
}

BOOL IsSameFile(LPCSTR first, LPCSTR second)
{
    struct stat a {};
    struct stat b {};
    if (stat(first, &a) != 0 || stat(second, &b) != 0) return std::strcmp(first, second) == 0;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void* LockRunFile(LPCSTR name, BOOL exclusive, BOOL* taken)
{
    *taken = FALSE;
    // Read-only: the lock is advisory and changes nothing in the file.
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd == -1) return nullptr;
    if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        *taken = errno == EWOULDBLOCK;
        close(fd);
        return nullptr;
    }
    return new int(fd);
}

void UnlockRunFile(void* lock)
{
    if (!lock) return;
    int* fd = static_cast<int*>(lock);
    close(*fd);
    delete fd;
}

std::string TextForStream(FILE*, std::string_view text)
{
    return std::string(text);
}

// File search over the POSIX directory calls. Only '/' separates folders:
// a backslash is a character of a name like any other.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <string>
#include <vector>

#include "framework/afx.h"

// Reads a folder's matching names in one go and then hands them out one at a time. FindFile splits
// the pattern into folder and wildcard, opens the folder and fills the entry list while the handle
// is open; FindNextFile steps through that list without touching the disk. The queries about name
// and kind answer for the entry reached last, so they need a FindNextFile after a successful
// FindFile. The free functions at the end give the separator and the per-user state folder.
struct CFileFind::Impl {
    struct Entry {
        std::string name;
        bool directory;
    };
    std::vector<Entry> entries;
    std::size_t next = 0;
    // Points into entries, so the list must not change while this is set; Close resets both.
    const Entry* current = nullptr;
};

namespace {

bool IsFolder(int folder, const dirent& entry)
{
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat info;
    // Flag 0 follows links: a link to a folder counts as a folder, a broken one does not.
    return fstatat(folder, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Opens a folder whatever the length of its path: whole where the system
// takes the path, else one name after another from the root (or the working
// directory), each step relative to the last.
int OpenFolder(const std::string& folder)
{
    const int whole = open(folder.c_str(), kFolderFlags);
    if (whole >= 0 || errno != ENAMETOOLONG) return whole;
    int at = open(folder.front() == '/' ? "/" : ".", kFolderFlags);
    for (std::size_t start = 0; at >= 0 && start < folder.size();) {
        std::size_t end = folder.find('/', start);
        if (end == std::string::npos) end = folder.size();
        // Skips the empty names that a leading or doubled slash leaves.
        if (end > start) {
            const int next = openat(at, folder.substr(start, end - start).c_str(), kFolderFlags);
            // close may overwrite errno, which the caller reads when the step failed.
            const int error = errno;
            close(at);
            errno = error;
            at = next;
        }
        start = end + 1;
    }
    return at;
}

DWORD ErrorOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    default: return ERROR_CANNOT_LIST_FOLDER;
    }
}

}  // namespace

CFileFind::CFileFind() : m_impl(new Impl) {}

CFileFind::~CFileFind()
{
    delete m_impl;
}

BOOL CFileFind::FindFile(LPCSTR pattern)
{
    Close();
    if (!pattern || !*pattern) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::string path(pattern);
    const std::size_t slash = AfxFindLastFolderSeparator(path);
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string wildcard = slash == std::string::npos ? path : path.substr(slash + 1);

    const int folderHandle = OpenFolder(folder);
    // On success the stream owns the handle and closedir closes it; on failure it is still closed
    // here.
    DIR* dir = folderHandle >= 0 ? fdopendir(folderHandle) : nullptr;
    if (!dir) {
        const int error = errno;
        if (folderHandle >= 0) close(folderHandle);
        SetLastError(ErrorOf(error));
        return FALSE;
    }
    // readdir returns null both at the end and on failure; only errno, cleared before each call,
    // tells them apart.
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        if (AfxMatchWildcard(wildcard.c_str(), entry->d_name))
            m_impl->entries.push_back({entry->d_name, IsFolder(dirfd(dir), *entry)});
        errno = 0;
    }
    const int readError = errno;
    closedir(dir);
    if (readError != 0) {
        m_impl->entries.clear();
        SetLastError(ErrorOf(readError));
        return FALSE;
    }
    if (m_impl->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (m_impl->next >= m_impl->entries.size()) return FALSE;
    m_impl->current = &m_impl->entries[m_impl->next++];
    // Says whether more entries follow, not whether this step worked: with two entries the calls
    // return TRUE, then FALSE with the second one current.
    return m_impl->next < m_impl->entries.size();
}

CString CFileFind::GetFileName() const
{
    return m_impl->current ? CString(m_impl->current->name) : CString();
}

BOOL CFileFind::IsDots() const
{
    return m_impl->current && (m_impl->current->name == "." || m_impl->current->name == "..");
}

BOOL CFileFind::IsDirectory() const
{
    return m_impl->current && m_impl->current->directory;
}

void CFileFind::Close()
{
    m_impl->entries.clear();
    m_impl->next = 0;
    m_impl->current = nullptr;
}

char AfxFolderSeparator()
{
    return '/';
}

std::size_t AfxFindLastFolderSeparator(const std::string& path)
{
    return path.rfind('/');
}

std::string AfxUserStateFolder(const std::vector<std::string>& folders, std::string* why)
{
    std::string path;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
        path = state;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        path = std::string(home) + "/.local/state";
    } else {
        *why = "neither XDG_STATE_HOME nor HOME names a folder";
        return {};
    }
    for (std::string folder : folders) {
        // The cast matters because tolower is undefined for negative char values. With
        // HOME=/home/u, {"Foo", "Bar"} gives /home/u/.local/state/foo/bar.
        for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        path += "/" + folder;
    }
    return path;
}

BOOL AfxCreateFolders(const std::string& path, std::string* why)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // Judged by the error code, since create_directories also returns false when the folders
    // already exist.
    if (error) *why = error.message();
    return !error;
}

// File search over the POSIX directory calls. Backslashes in a pattern
// separate folders as slashes do, so that Windows-style patterns work.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/afxwin.h"

// FindFile fills the entries in one go and the other calls only step through them. The current
// pointer refers into the vector, so the two must be reset together.
struct CFileFind::Impl {
    struct Entry {
        std::string name;
        bool directory;
    };
    std::vector<Entry> entries;
    std::size_t next = 0;
    const Entry* current = nullptr;
};

namespace {

char Fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// '*' matches any run of characters, '?' any one; letter case is ignored.
bool WildcardMatch(const std::string& pattern, const std::string& name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    // The last '*' seen and where its run ends: on a mismatch the run takes one more character and
    // the rest of the pattern is tried again. For "*.txt" and "a.txt.txt" the first ".txt" matches
    // too early, and the run then grows to "a.txt".
    std::size_t starAt = std::string::npos;
    std::size_t starMatch = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            starMatch = n;
        } else if (starAt != std::string::npos) {
            p = starAt + 1;
            n = ++starMatch;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool IsFolder(const std::string& folder, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    // Links and entries of unknown type need stat, which follows a link to its target; a dangling
    // link counts as no folder.
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info;
    return stat((folder + '/' + entry.d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

CFileFind::CFileFind() : m_impl(new Impl)
{
}

CFileFind::~CFileFind()
{
    delete m_impl;
}

BOOL CFileFind::FindFile(LPCSTR pattern)
{
    Close();
    if (!pattern)
        return FALSE;
    std::string path(pattern);
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t slash = path.rfind('/');
    // "docs\*.txt" searches "docs" and "*.txt" the current folder. A slash at the very start needs
    // its own case, as the text before it is empty.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string wildcard = slash == std::string::npos ? path : path.substr(slash + 1);

    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return FALSE;
    while (const dirent* entry = readdir(dir)) {
        if (WildcardMatch(wildcard, entry->d_name))
            m_impl->entries.push_back({entry->d_name, IsFolder(folder, *entry)});
    }
    closedir(dir);
    return !m_impl->entries.empty();
}

BOOL CFileFind::FindNextFile()
{
    if (m_impl->next >= m_impl->entries.size())
        return FALSE;
    m_impl->current = &m_impl->entries[m_impl->next++];
    // Tells whether more entries follow, not whether this call got one: with a single match it
    // returns FALSE although that match is now current. Callers must therefore use the entry
    // before they act on the result, and call this once before reading the first name.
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

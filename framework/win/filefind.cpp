// File search over the system's own FindFirstFile and FindNextFile. Patterns
// and names are 8-bit texts in the ANSI code page, as the A calls take them;
// the wide calls are used so that a pattern longer than the old path limit
// goes to the system whole. A name with no form in that code page is given
// by its short name, which reaches the same file through any 8-bit call.
#include <string>
#include <vector>

#include "framework/afx.h"

struct CFileFind::Impl {
    std::wstring folder;  // of the pattern, with its separator; "" for none
    HANDLE search = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW next{};  // the entry that FindNextFile moves to
    bool hasNext = false;
    WIN32_FIND_DATAW current{};
    bool hasCurrent = false;
};

namespace {

std::wstring Widen(const std::string& bytes)
{
    const int size = MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), -1, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), -1, text.data(), size);
    text.resize(text.size() - 1);
    return text;
}

std::string Narrow(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    bytes.resize(bytes.size() - 1);
    return bytes;
}

// The name in the ANSI code page when every character has a form there.
bool NarrowWhole(const std::wstring& text, std::string* bytes)
{
    BOOL replaced = FALSE;
    const int size =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr, &replaced);
    if (size <= 0 || replaced) return false;
    *bytes = Narrow(text.c_str());
    return true;
}

// A short name stands for the long one only where both have the same
// extension: "X.PDL_old" must not pass for a picture by its "X~1.PDL".
bool SameExtension(const std::wstring& longName, const std::wstring& shortName)
{
    const std::size_t longDot = longName.rfind(L'.');
    const std::size_t shortDot = shortName.rfind(L'.');
    const std::wstring longExtension = longDot == std::wstring::npos ? L"" : longName.substr(longDot);
    const std::wstring shortExtension = shortDot == std::wstring::npos ? L"" : shortName.substr(shortDot);
    return _wcsicmp(longExtension.c_str(), shortExtension.c_str()) == 0;
}

std::string Utf8Of(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
    bytes.resize(bytes.size() - 1);
    return bytes;
}

// The whole path with the prefix that lifts the length limit, when it is long.
std::wstring SystemPath(const std::string& pattern)
{
    std::wstring path = Widen(pattern);
    if (path.size() < MAX_PATH || path.rfind(L"\\\\", 0) == 0) return path;
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return L"\\\\?\\" + full;
}

// The longest name of one folder or file that NTFS, FAT and exFAT take.
constexpr std::size_t kLongestName = 255;

// Whether a folder named in the pattern is longer than any file system takes:
// the system may tell such a path as merely missing.
bool HasOverlongName(const std::wstring& pattern)
{
    const std::size_t last = pattern.find_last_of(L"\\/");
    if (last == std::wstring::npos) return false;
    std::size_t start = pattern.rfind(L"\\\\?\\", 0) == 0 ? 4 : 0;
    while (start < last) {
        std::size_t end = pattern.find_first_of(L"\\/", start);
        if (end - start > kLongestName) return true;
        start = end + 1;
    }
    return false;
}

// The system's reason for a failed search, as the framework tells it.
DWORD SearchError(const std::wstring& pattern, DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_NO_MORE_FILES: return ERROR_FILE_NOT_FOUND;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILENAME_EXCED_RANGE: return error;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY: return HasOverlongName(pattern) ? ERROR_FILENAME_EXCED_RANGE : ERROR_PATH_NOT_FOUND;
    default: return ERROR_CANNOT_LIST_FOLDER;
    }
}

}  // namespace

CFileFind::CFileFind() : m_impl(new Impl) {}

CFileFind::~CFileFind()
{
    Close();
    delete m_impl;
}

BOOL CFileFind::FindFile(LPCSTR pattern)
{
    Close();
    if (!pattern || !*pattern) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::wstring path = SystemPath(pattern);
    const std::size_t separator = path.find_last_of(L"\\/");
    m_impl->folder = separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
    m_impl->search = FindFirstFileW(path.c_str(), &m_impl->next);
    m_impl->hasNext = m_impl->search != INVALID_HANDLE_VALUE;
    if (!m_impl->hasNext) SetLastError(SearchError(path, GetLastError()));
    return m_impl->hasNext;
}

BOOL CFileFind::FindNextFile()
{
    if (!m_impl->hasNext) return FALSE;
    m_impl->current = m_impl->next;
    m_impl->hasCurrent = true;
    m_impl->hasNext = FindNextFileW(m_impl->search, &m_impl->next) != FALSE;
    return m_impl->hasNext;
}

CString CFileFind::GetFileName() const
{
    if (!m_impl->hasCurrent) return CString();
    const WIN32_FIND_DATAW& found = m_impl->current;
    std::string name;
    if (NarrowWhole(found.cFileName, &name)) return CString(name);
    std::wstring shortName = found.cAlternateFileName;
    if (shortName.empty()) {
        // The search may leave the short name out; the system may still have one.
        const std::wstring path = m_impl->folder + found.cFileName;
        const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
        std::wstring shortPath(size, L'\0');
        const DWORD length = size ? GetShortPathNameW(path.c_str(), shortPath.data(), size) : 0;
        shortPath.resize(length < size ? length : 0);
        shortName = shortPath.substr(shortPath.find_last_of(L"\\/") + 1);
    }
    if (!shortName.empty() && shortName != found.cFileName && SameExtension(found.cFileName, shortName) &&
        NarrowWhole(shortName, &name))
        return CString(name);
    return CString(AfxNameWithoutForm(Utf8Of(found.cFileName)));
}

BOOL CFileFind::IsDots() const
{
    if (!m_impl->hasCurrent) return FALSE;
    const std::wstring name = m_impl->current.cFileName;
    return name == L"." || name == L"..";
}

BOOL CFileFind::IsDirectory() const
{
    return m_impl->hasCurrent && (m_impl->current.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void CFileFind::Close()
{
    if (m_impl->search != INVALID_HANDLE_VALUE) FindClose(m_impl->search);
    m_impl->search = INVALID_HANDLE_VALUE;
    m_impl->hasNext = false;
    m_impl->hasCurrent = false;
}

char AfxFolderSeparator()
{
    return '\\';
}

// Windows takes both separators.
std::size_t AfxFindLastFolderSeparator(const std::string& path)
{
    return path.find_last_of("/\\");
}

std::string AfxUserStateFolder(const std::vector<std::string>& folders, std::string* why)
{
    char buffer[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("LOCALAPPDATA", buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) {
        *why = "LOCALAPPDATA names no folder";
        return {};
    }
    std::string path(buffer, length);
    for (const std::string& folder : folders) path += "\\" + folder;
    return path;
}

BOOL AfxCreateFolders(const std::string& path, std::string* why)
{
    // Each folder from the top down. One above that cannot be made (a drive,
    // a share) tells nothing: the last one says whether the path can be had.
    for (std::size_t end = path.find_first_of("/\\", 1); end != std::string::npos;
         end = path.find_first_of("/\\", end + 1))
        CreateDirectoryA(path.substr(0, end).c_str(), nullptr);
    SetLastError(ERROR_SUCCESS);
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        *why = ErrorTextOfLastCall();
        return FALSE;
    }
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *why = "a file of that name stands in its place";
        return FALSE;
    }
    return TRUE;
}

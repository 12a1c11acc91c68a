// The framework's parts that need no GUI: 8-bit text, paths, files and file
// search.
// Programs without windows use them alone; they link no toolkit.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "win32/win32.h"

// ---------------------------------------------------------------------------
// Plain value types

// 8-bit text. Holds any bytes but NUL and gives back exactly those bytes.
class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(std::string text) : m_text(std::move(text)) {}

    operator const char*() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    BOOL IsEmpty() const { return m_text.empty(); }
    int CompareNoCase(LPCSTR other) const;  // 0 when equal but for the letter case
    void Empty() { m_text.clear(); }

    CString& operator=(const char* text)
    {
        m_text = text ? text : "";
        return *this;
    }
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }

private:
    std::string m_text;
};

// ---------------------------------------------------------------------------
// Paths, as the platform spells them.

char AfxFolderSeparator();  // the one a path is joined with
// The position of the last folder separator in the path; std::string::npos
// when there is none. On POSIX only '/' separates: a backslash belongs to a name.
std::size_t AfxFindLastFolderSeparator(const std::string& path);
// The last component of a path: the file's own name.
inline std::string AfxFileNameOf(const std::string& path)
{
    const std::size_t separator = AfxFindLastFolderSeparator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}
// The folder a path is in, as a path that names that folder: "." for a bare
// name, the root itself for a file in the root ("/", "C:\\").
inline std::string AfxFolderOf(const std::string& path)
{
    const std::size_t separator = AfxFindLastFolderSeparator(path);
    if (separator == std::string::npos) return ".";
    if (separator == 0 || path[separator - 1] == ':') return path.substr(0, separator + 1);
    return path.substr(0, separator);
}
// Whether the path names a file in the folder or in a folder below it,
// however either is written (relative, through links or "..", in another
// letter case where names ignore it); the file itself need not exist.
BOOL AfxIsInFolder(const std::string& path, const std::string& folder);
// The per-user folder in which a program keeps what it records, with
// `folders` below it, named as the platform's custom has it: under
// %LOCALAPPDATA% on Windows; elsewhere under $XDG_STATE_HOME (~/.local/state
// when it is unset), in lower case. Empty, with why in *why, when the
// environment names no such folder. Nothing is created.
std::string AfxUserStateFolder(const std::vector<std::string>& folders, std::string* why);
// Creates the folder and the folders above it that are missing. FALSE, with
// the system's text in *why, when it cannot.
BOOL AfxCreateFolders(const std::string& path, std::string* why);

// ---------------------------------------------------------------------------
// A C stream and its owner, who closes it.

class OwnedFile {
public:
    OwnedFile() = default;
    explicit OwnedFile(FILE* file) : m_file(file) {}
    ~OwnedFile() { Close(); }
    OwnedFile(OwnedFile&& other) noexcept : m_file(other.Release()) {}
    OwnedFile& operator=(OwnedFile&& other) noexcept
    {
        if (this != &other) {
            Close();
            m_file = other.Release();
        }
        return *this;
    }
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;

    // Opens the file by its 8-bit name as fopen does, closing the one held
    // before. A folder is refused on every system, whatever the mode. FALSE,
    // with why in *why ("it is a folder", or the system's text), when it cannot.
    BOOL Open(LPCSTR name, LPCSTR mode, std::string* why);
    FILE* Get() const { return m_file; }
    BOOL IsOpen() const { return m_file != nullptr; }
    // FALSE when what was written to it could not all reach the file.
    // Closing a closed file does nothing.
    BOOL Close()
    {
        FILE* const file = Release();
        return !file || std::fclose(file) == 0;
    }
    // The stream, which the caller now closes.
    FILE* Release()
    {
        FILE* const file = m_file;
        m_file = nullptr;
        return file;
    }

private:
    FILE* m_file = nullptr;
};

// ---------------------------------------------------------------------------
// File search: entries directly in the pattern's folder whose names match its
// last component, wildcards matching without regard to letter case. Folders
// of any path length are searched. When FindFile fails, GetLastError tells
// why: ERROR_FILE_NOT_FOUND (nothing matches), ERROR_PATH_NOT_FOUND (no such
// folder), ERROR_FILENAME_EXCED_RANGE (a name in the path is too long for the
// system), ERROR_ACCESS_DENIED, or ERROR_CANNOT_LIST_FOLDER for any other reason.

class CFileFind {
public:
    CFileFind();
    ~CFileFind();
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    BOOL FindFile(LPCSTR pattern);  // FALSE when nothing matches or the folder is missing
    BOOL FindNextFile();            // moves to the next match; FALSE when it was the last
    CString GetFileName() const;
    BOOL IsDots() const;
    BOOL IsDirectory() const;
    void Close();

private:
    struct Impl;
    Impl* m_impl;
};

// Whether the name matches the wildcard pattern: '*' matches any run of
// characters, '?' any one, letters without regard to case.
BOOL AfxMatchWildcard(LPCSTR pattern, LPCSTR name);

// A file name that has no form in the system's 8-bit code page and no short
// name either: no 8-bit call can reach such a file. CFileFind gives it as a
// mark that no file name holds followed by the name in UTF-8, which the
// framework's windows show as the name itself.
CString AfxNameWithoutForm(const std::string& utf8);
BOOL AfxIsNameWithoutForm(LPCSTR name);

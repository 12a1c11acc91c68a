// File search over the system's own FindFirstFileA and FindNextFileA.
#include <string>
#include <vector>

#include "framework/afxwin.h"

struct CFileFind::Impl {
    HANDLE search = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA next{};  // the entry that FindNextFile moves to
    bool hasNext = false;
    WIN32_FIND_DATAA current{};
    bool hasCurrent = false;
};

CFileFind::CFileFind() : m_impl(new Impl)
{
}

CFileFind::~CFileFind()
{
    Close();
    delete m_impl;
}

BOOL CFileFind::FindFile(LPCSTR pattern)
{
    Close();
    if (!pattern)
        return FALSE;
    // A pattern longer than the old path limit goes to the system whole.
    std::string path = pattern;
    if (path.size() >= MAX_PATH && path.rfind("\\\\", 0) != 0) {
        char full[32768];
        const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
        if (length > 0 && length < sizeof full)
            path = std::string("\\\\?\\") + full;
    }
    m_impl->search = FindFirstFileA(path.c_str(), &m_impl->next);
    m_impl->hasNext = m_impl->search != INVALID_HANDLE_VALUE;
    return m_impl->hasNext;
}

BOOL CFileFind::FindNextFile()
{
    if (!m_impl->hasNext)
        return FALSE;
    m_impl->current = m_impl->next;
    m_impl->hasCurrent = true;
    m_impl->hasNext = ::FindNextFileA(m_impl->search, &m_impl->next) != FALSE;
    return m_impl->hasNext;
}

CString CFileFind::GetFileName() const
{
    return m_impl->hasCurrent ? CString(m_impl->current.cFileName) : CString();
}

BOOL CFileFind::IsDots() const
{
    if (!m_impl->hasCurrent)
        return FALSE;
    const std::string name = m_impl->current.cFileName;
    return name == "." || name == "..";
}

BOOL CFileFind::IsDirectory() const
{
    return m_impl->hasCurrent && (m_impl->current.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void CFileFind::Close()
{
    if (m_impl->search != INVALID_HANDLE_VALUE)
        FindClose(m_impl->search);
    m_impl->search = INVALID_HANDLE_VALUE;
    m_impl->hasNext = false;
    m_impl->hasCurrent = false;
}

// Opening a file: the C runtime refuses a folder as it refuses a file that
// may not be read (EACCES); the folder is told for what it is.
#include <cerrno>
#include <cstring>

#include "framework/afx.h"

BOOL OwnedFile::Open(LPCSTR name, LPCSTR mode, std::string* why)
{
    Close();
    m_file = std::fopen(name, mode);
    if (m_file) return TRUE;
    const int error = errno;
    const DWORD attributes = GetFileAttributesA(name);
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    *why = folder ? "it is a folder" : std::strerror(error);
    return FALSE;
}

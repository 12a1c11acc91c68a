// Opening a file: fopen takes a folder for reading, and reading it fails
// later with EISDIR; here a folder is refused at once.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "framework/afx.h"

BOOL OwnedFile::Open(LPCSTR name, LPCSTR mode, std::string* why)
{
    Close();
    FILE* const file = std::fopen(name, mode);
    if (!file) {
        *why = errno == EISDIR ? "it is a folder" : std::strerror(errno);
        return FALSE;
    }
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        *why = "it is a folder";
        return FALSE;
    }
    m_file = file;
    return TRUE;
}

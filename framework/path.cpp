#include "framework/afx.h"

BOOL AfxIsInFolder(const std::string& path, const std::string& folder)
{
    // Each folder from the file's upwards, reached through "..": what a name
    // reaches is what counts, however it is spelt, and each is compared as a
    // file, not by name.
    std::string at = AfxFolderOf(path);
    while (GetFileAttributesA(at.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (IsSameFile(at.c_str(), folder.c_str())) return TRUE;
        std::string up = at;
        if (up.back() != '/' && up.back() != AfxFolderSeparator()) up += AfxFolderSeparator();
        up += "..";
        if (IsSameFile(up.c_str(), at.c_str())) return FALSE;  // the root: its own parent
        at = std::move(up);
    }
    return FALSE;
}

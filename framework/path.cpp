#include "framework/afx.h"

BOOL AfxIsInFolder(const std::string& path, const std::string& folder)
{
    // Each folder above the file in turn, by going up through "..": what a
    // name reaches is what counts, however it is spelt.
    const std::size_t separator = AfxFindLastFolderSeparator(path);
    std::string above = separator == std::string::npos ? "." : path.substr(0, separator + 1);
    // No path has this many folders above it; a folder that cannot be
    // reached ends here too.
    for (int level = 0; level < 256; ++level) {
        if (IsSameFile(above.c_str(), folder.c_str())) return TRUE;
        std::string up = above;
        if (!up.empty() && up.back() != '/' && up.back() != AfxFolderSeparator()) up += AfxFolderSeparator();
        up += "..";
        if (IsSameFile(above.c_str(), up.c_str())) return FALSE;  // the top of the file system
        above = std::move(up);
    }
    return FALSE;
}

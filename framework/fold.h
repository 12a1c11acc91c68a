// Letter case as the framework ignores it: sorted lists, wildcard patterns
// and CString::CompareNoCase fold ASCII letters and leave every other byte.
#pragma once

namespace afx {

inline char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

}  // namespace afx

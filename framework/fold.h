// Letter case as the framework ignores it: sorted lists, wildcard patterns
// and CString::CompareNoCase fold ASCII letters and leave every other byte.
#pragma once

#include <algorithm>
#include <string_view>

namespace afx {

inline char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

// The order of sorted lists on every port, and of any program that lists
// names as they do: byte by byte with ASCII letter case ignored, so that the
// order is the same everywhere (a system's own comparison follows the user's
// language).
inline bool SortsBeforeNoCase(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(FoldCase(x)) < static_cast<unsigned char>(FoldCase(y));
    });
}

}  // namespace afx

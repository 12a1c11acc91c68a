#include <algorithm>
#include <string_view>

#include "framework/afxwin.h"
#include "framework/fold.h"

int CString::CompareNoCase(LPCSTR other) const
{
    const std::string_view a = m_text;
    const std::string_view b = other ? other : "";
    const auto [at, bt] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return afx::FoldCase(x) == afx::FoldCase(y); });
    if (at == a.end() || bt == b.end()) return (at == a.end() ? 0 : 1) - (bt == b.end() ? 0 : 1);
    return static_cast<unsigned char>(afx::FoldCase(*at)) < static_cast<unsigned char>(afx::FoldCase(*bt)) ? -1 : 1;
}

/*
 * Compares text and matches wildcards byte by byte through afx::FoldCase, and marks names with a
 * leading control byte that a later test recognises. Null arguments count as empty text, or as
 * unmarked.
 */
#include <algorithm>
#include <string_view>

#include "framework/afx.h"
#include "framework/fold.h"

int CString::CompareNoCase(LPCSTR other) const
{
    const std::string_view a = m_text;
    const std::string_view b = other ? other : "";
    const auto [at, bt] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return afx::FoldCase(x) == afx::FoldCase(y); });
    // A text that is the beginning of the other sorts first: "ab" against "ABC" gives 0 - 1 = -1.
    if (at == a.end() || bt == b.end()) return (at == a.end() ? 0 : 1) - (bt == b.end() ? 0 : 1);
    return static_cast<unsigned char>(afx::FoldCase(*at)) < static_cast<unsigned char>(afx::FoldCase(*bt)) ? -1 : 1;
}

BOOL AfxMatchWildcard(LPCSTR patternText, LPCSTR nameText)
{
    const std::string_view pattern = patternText ? patternText : "";
    const std::string_view name = nameText ? nameText : "";
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t starMatch = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || afx::FoldCase(pattern[p]) == afx::FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            starMatch = n;
        } else if (starAt != std::string_view::npos) {
            // On a mismatch the latest star takes one more byte and matching resumes behind it:
            // "*ab" on "aab" fails at the second 'a', then succeeds with the star holding the
            // first.
            p = starAt + 1;
            n = ++starMatch;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Pattern left over after the name means no match: "a?" on "a" stops at 1 of 2.
    return p == pattern.size();
}

namespace {
constexpr char kNoFormMark = '\x01';  // a control character: in no file name
}  // namespace

CString AfxNameWithoutForm(const std::string& utf8)
{
    return CString(kNoFormMark + utf8);
}

BOOL AfxIsNameWithoutForm(LPCSTR name)
{
    return name && name[0] == kNoFormMark;
}

#include "batch/near_names.h"

#include <algorithm>

#include "framework/fold.h"

namespace {

// Edits from one text to the other: a character typed wrong, left out, added,
// or two swapped each count one (the optimal string alignment distance).
std::size_t Distance(const std::string& a, const std::string& b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = afx::FoldCase(a[i - 1]) == afx::FoldCase(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && afx::FoldCase(a[i - 1]) == afx::FoldCase(b[j - 2]) &&
                afx::FoldCase(a[i - 2]) == afx::FoldCase(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

std::string NearestName(const std::string& word, const std::vector<std::string>& names)
{
    // A short name is near only by one edit, a longer one by two.
    const std::size_t allowed = word.size() <= 4 ? 1 : 2;
    std::string nearest;
    std::size_t best = allowed + 1;
    for (const std::string& name : names) {
        const std::size_t distance = Distance(word, name);
        if (distance < best) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}

// 8-bit texts as the program gives them, and how they are shown and sorted.
#pragma once

#include <string_view>

#include <QString>

namespace afx {

// UTF-8 where the bytes are valid UTF-8, Windows-1252 otherwise.
QString DecodeBytes(std::string_view bytes);

// Sorted lists order their items byte by byte with letter case ignored:
// as their bytes folded by FoldCase (framework/fold.h), compared unsigned.

}  // namespace afx

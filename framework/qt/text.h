// 8-bit texts as the program gives them, and how they are shown and sorted.
#pragma once

#include <string_view>

#include <QString>

namespace afx {

// UTF-8 where the bytes are valid UTF-8, Windows-1252 otherwise.
QString DecodeBytes(std::string_view bytes);

// The order of sorted lists: letter case ignored (ASCII), byte by byte.
bool ItemLess(std::string_view a, std::string_view b);

}  // namespace afx

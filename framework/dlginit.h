// Reading a dialog's initialisation data (see afxres.h for its form).
#pragma once

#include <cstddef>
#include <span>

#include "framework/afxres.h"

namespace afx {

// Hands each record's control id and item text to add(id, text), in order,
// while add returns true. False when the data is malformed (a record that
// runs past the end, a text without its NUL, a command other than
// DLGINIT_ADDSTRING, no end mark) or add refused an item.
template <class Add>
bool ForEachInitRecord(std::span<const BYTE> data, Add add)
{
    std::size_t at = 0;
    const auto left = [&] { return data.size() - at; };
    const auto read16 = [&] {
        const unsigned value = static_cast<unsigned>(data[at] | (data[at + 1] << 8));
        at += 2;
        return value;
    };
    for (;;) {
        if (left() < 2) return false;
        const unsigned id = read16();
        if (id == 0) return true;
        if (left() < 6) return false;
        const unsigned command = read16();
        const std::size_t length = read16() | (static_cast<std::size_t>(read16()) << 16);
        if (command != DLGINIT_ADDSTRING || length == 0 || length > left() || data[at + length - 1] != 0) return false;
        if (!add(static_cast<int>(id), reinterpret_cast<const char*>(&data[at]))) return false;
        at += length;
    }
}

}  // namespace afx

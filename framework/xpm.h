// Icon images as the program writes them (XPM), read into pixels for the
// realisations and the resource compiler's input.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace afx {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, rows top to bottom; alpha 0 or 0xFF
};

// The colours "None" (transparent) and "#RRGGBB"; nothing when the image is
// not of that form.
std::optional<Image> ReadXpm(const char* const* xpm);

}  // namespace afx

/*
 * Turns an XPM picture, given as an array of strings, into 32-bit pixels stored row by row.
 * ReadXpm takes the sizes from the first string, has Colour decode each palette line, then looks
 * up each pixel's key in that palette. A line it cannot read ends it with no image, not a partial
 * one.
 */
#include "framework/xpm.h"

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

namespace afx {

namespace {

std::optional<std::uint32_t> Colour(std::string_view entry)
{
    // "<keys> c <colour>": the colour after the last " c ".
    const std::size_t at = entry.rfind(" c ");
    // A key may hold these characters itself: with the two-character key " c", the line " c c
    // #000000" has its colour after the second match.
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view value = entry.substr(at + 3);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (value == "None" || value == "none") return 0u;
    if (value.size() != 7 || value[0] != '#') return std::nullopt;
    std::uint32_t rgb = 0;
    for (const char c : value.substr(1)) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        rgb = rgb * 16 + static_cast<std::uint32_t>(digit);
    }
    // The top byte is full for a real colour, while None gives 0: "#102030" becomes 0xFF102030.
    return 0xFF000000u | rgb;
}

}  // namespace

std::optional<Image> ReadXpm(const char* const* xpm)
{
    if (!xpm || !xpm[0]) return std::nullopt;
    int width = 0, height = 0, colours = 0, perPixel = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel) != 4 || width <= 0 || height <= 0 ||
        colours <= 0 || perPixel <= 0)
        return std::nullopt;
    const auto columns = static_cast<std::size_t>(width);
    const auto keyLength = static_cast<std::size_t>(perPixel);
    std::map<std::string, std::uint32_t> palette;
    for (int i = 1; i <= colours; ++i) {
        const std::string_view line = xpm[i] ? xpm[i] : "";
        const std::optional<std::uint32_t> colour = Colour(line);
        if (line.size() < keyLength || !colour) return std::nullopt;
        // A repeated key takes its last colour.
        palette[std::string(line.substr(0, keyLength))] = *colour;
    }
    Image image{width, height, {}};
    image.pixels.reserve(columns * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Pixel rows follow the header and the palette: with 2 colours, row 0 is xpm[3]. A null
        // entry reads as empty and fails the length test.
        const std::string_view row = xpm[1 + colours + y] ? xpm[1 + colours + y] : "";
        if (row.size() < columns * keyLength) return std::nullopt;
        for (std::size_t x = 0; x < columns; ++x) {
            const auto found = palette.find(std::string(row.substr(x * keyLength, keyLength)));
            if (found == palette.end()) return std::nullopt;
            image.pixels.push_back(found->second);
        }
    }
    return image;
}

}  // namespace afx

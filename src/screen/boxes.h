// Rectangular borders of block-graphics characters in seven line types.
#pragma once

#include <array>
#include <cstdint>

#include "screen/screen.h"

namespace qeb::screen {

inline constexpr int kLineTypeCount = 7;

// One row per line type 1-7, clockwise from the top-left corner: top-left,
// top, top-right, right, bottom-right, bottom, bottom-left, left.
inline constexpr std::array<std::array<std::uint8_t, 8>, kLineTypeCount> LineTypeChars = {{
    {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3},  // single line
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA},  // double line
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBD, 0xC4, 0xD3, 0xBA},  // double sides, single top and bottom
    {0xD5, 0xCD, 0xB8, 0xB3, 0xBE, 0xCD, 0xD4, 0xB3},  // single sides, double top and bottom
    {0x16, 0x16, 0x16, 0x16, 0x16, 0x16, 0x16, 0x16},  // thick bar
    {0xDB, 0xDF, 0xDB, 0xDB, 0xDB, 0xDC, 0xDB, 0xDB},  // solid block with half blocks
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},  // light shade
}};

// Draws the border of a box whose top-left corner is (column, row) of the
// current window, width and height counting the border; the inside is left
// as it is. A line type outside 1-7 draws nothing.
void DrawBox(Screen& s, std::int16_t lineType, std::int16_t column, std::int16_t row, std::int16_t width,
             std::int16_t height);

}  // namespace qeb::screen

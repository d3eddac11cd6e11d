/*
 * Renders a ScreenImage as text for comparing screens. ScreenToText gives the characters, framed
 * by a column ruler and row labels, then a map with one letter per cell for its attribute, a
 * legend for those letters, and the cursor position. ScreenRow converts one row's code page 437
 * characters to UTF-8, and ScreenChars joins every row without any frame.
 */
#include <array>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/headless.h"

namespace qeb::platform {

namespace {

constexpr std::array<const char*, 16> kColourNames = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white",
};

// Letters for the colour map; '|' and blank are kept for the frame.
constexpr std::string_view kMapLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!\"#$%&'()*+,-./:;<=>?@[\\]^_`{}~";

// Its columns line up with the cells: the three leading spaces match a row label, a '+' falls on
// column 5 and a digit on each tenth column.
const std::string kRuler =
    "   ----+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8";

// Row numbers are right-aligned in two characters: row 3 gives " 3|" and row 25 gives "25|".
std::string RowLabel(int row) {
  std::string label = std::to_string(row);
  return std::string(2 - label.size(), ' ') + label + "|";
}

// The low four bits are the foreground, chosen from all 16 names, bits 4 to 6 the background, from
// the first 8, and bit 7 blinking: 0x1E reads "14 on 1 (yellow on blue)".
std::string Describe(std::uint8_t attr) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  std::string text =
      std::to_string(fg) + " on " + std::to_string(bg) + " (" + kColourNames[fg] + " on " + kColourNames[bg];
  if (attr & 0x80) text += ", blinking";
  return text + ")";
}

}  // namespace

std::string ScreenRow(const ScreenImage& image, int row) {
  std::string out;
  for (int column = 1; column <= kScreenColumns; ++column)
    AppendUtf8(out, Cp437ToUnicode(image.At(column, row).ch));
  return out;
}

std::string ScreenToText(const ScreenImage& image) {
  std::string out = "screen\n" + kRuler + "\n";
  for (int row = 1; row <= kScreenRows; ++row) out += RowLabel(row) + ScreenRow(image, row) + "|\n";

  // Attributes get letters in the order they first appear, row by row.
  std::array<int, 256> letterOf;
  letterOf.fill(-1);
  std::vector<std::uint8_t> used;
  std::string map = "colours\n" + kRuler + "\n";
  for (int row = 1; row <= kScreenRows; ++row) {
    map += RowLabel(row);
    for (int column = 1; column <= kScreenColumns; ++column) {
      const std::uint8_t attr = image.At(column, row).attr;
      // The first attribute met gets 'a', the next new one 'b', and so on; once the letters run
      // out, every further attribute shows as '?' in both the map and the legend.
      if (letterOf[attr] < 0) {
        letterOf[attr] = static_cast<int>(used.size());
        used.push_back(attr);
      }
      const auto index = static_cast<std::size_t>(letterOf[attr]);
      map += index < kMapLetters.size() ? kMapLetters[index] : '?';
    }
    map += "|\n";
  }
  out += map;
  for (std::size_t i = 0; i < used.size(); ++i) {
    const char letter = i < kMapLetters.size() ? kMapLetters[i] : '?';
    out += std::string(1, letter) + " = " + Describe(used[i]) + "\n";
  }
  out += "cursor " + std::to_string(image.cursorColumn) + "," + std::to_string(image.cursorRow) + "\n";
  return out;
}

std::string ScreenChars(const ScreenImage& image) {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) {
    out += ScreenRow(image, row);
    // The last row has no newline after it.
    if (row < kScreenRows) out += '\n';
  }
  return out;
}

}  // namespace qeb::platform

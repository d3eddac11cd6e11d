/*
 * Draws box borders in the order top edge, right side from top to bottom, left side, bottom edge,
 * taking each character from the line type's row of LineTypeChars.
 */
#include "screen/boxes.h"

#include <string>

namespace qeb::screen {

namespace {

// Indexes into a LineTypeChars row, in its clockwise order.
enum Corner { kTopLeft, kTop, kTopRight, kRight, kBottomRight, kBottom, kBottomLeft, kLeft };

std::string Edge(std::uint8_t first, std::uint8_t middle, std::uint8_t last, int width) {
  std::string line(1, static_cast<char>(first));
  // Width 5 gives a corner, three middle characters and a corner; a width of 2 or less gives just
  // the two corners.
  if (width > 2) line.append(static_cast<std::size_t>(width - 2), static_cast<char>(middle));
  line.push_back(static_cast<char>(last));
  return line;
}

}  // namespace

void DrawBox(Screen& s, std::int16_t lineType, std::int16_t column, std::int16_t row, std::int16_t width,
             std::int16_t height) {
  if (lineType < 1 || lineType > kLineTypeCount) return;
  const auto& c = LineTypeChars[static_cast<std::size_t>(lineType - 1)];
  s.con.GotoXY(column, row);
  s.con.Write(Edge(c[kTopLeft], c[kTop], c[kTopRight], width));
  // A height of 2 or less draws no sides, only the two edges.
  for (int i = 1; i <= height - 2; ++i) {
    s.con.GotoXY(column + width - 1, row + i);
    s.con.Write(static_cast<char>(c[kRight]));
  }
  for (int i = 1; i <= height - 2; ++i) {
    s.con.GotoXY(column, row + i);
    s.con.Write(static_cast<char>(c[kLeft]));
  }
  s.con.GotoXY(column, row + height - 1);
  s.con.Write(Edge(c[kBottomLeft], c[kBottom], c[kBottomRight], width));
}

}  // namespace qeb::screen

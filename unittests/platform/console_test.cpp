/*
 * Tests the text console, which keeps an 80 by 25 image of character and attribute cells and a
 * cursor, and confines writing, wrapping, scrolling and clearing to the current window, whose
 * coordinates GotoXY takes relative to the window. Text colours change the attribute used by later
 * writes, BEL, BS, CR and LF act on the cursor while other bytes show as code page 437 glyphs, and
 * the display sees the image only after Present, or rings when a bell is written.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/headless.h"

namespace qeb::platform {
namespace {

// A row's text from a column on, as UTF-8 glyphs.
std::string RowText(const Console& console, int row, int fromColumn = 1, int count = kScreenColumns) {
  // substr counts bytes of UTF-8, so the column arguments match screen columns only while the row
  // is ASCII.
  return ScreenRow(console.Image(), row)
      .substr(static_cast<std::size_t>(fromColumn - 1), static_cast<std::size_t>(count));
}

struct CursorCase {
  const char* name;
  std::function<void(Console&)> act;
  int column, row;  // expected cursor, screen coordinates
};

class ConsoleCursor : public ::testing::TestWithParam<CursorCase> {};

TEST_P(ConsoleCursor, EndsWhereTheOldRuntimeLeftIt) {
  Console console;
  GetParam().act(console);
  EXPECT_EQ(console.Image().cursorColumn, GetParam().column);
  EXPECT_EQ(console.Image().cursorRow, GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleCursor,
    ::testing::Values(
        CursorCase{"window_homes_cursor", [](Console& c) { c.GotoXY(9, 9), c.Window(10, 5, 20, 8); }, 10, 5},
        CursorCase{"impossible_window_ignored",
                   [](Console& c) {
                     // Each window that follows is ignored: right edge left of the left edge,
                     // column 0, column 81 and row 26, so the cursor stays at 3, 4.
                     c.GotoXY(3, 4);
                     c.Window(10, 5, 9, 8);
                     c.Window(0, 1, 10, 10);
                     c.Window(1, 1, 81, 25);
                     c.Window(1, 1, 80, 26);
                   },
                   3, 4},
        CursorCase{"goto_is_window_relative", [](Console& c) { c.Window(10, 5, 20, 8), c.GotoXY(2, 3); }, 11,
                   7},
        CursorCase{"goto_outside_window_ignored",
                   [](Console& c) {
                     // The window is 11 columns by 4 rows, so (12, 1), (1, 5) and (0, 1) are
                     // outside it and the cursor stays at window (2, 2), screen (11, 6).
                     c.Window(10, 5, 20, 8);
                     c.GotoXY(2, 2);
                     c.GotoXY(12, 1);
                     c.GotoXY(1, 5);
                     c.GotoXY(0, 1);
                   },
                   11, 6},
        CursorCase{"backspace_stops_at_left_edge",
                   [](Console& c) { c.Window(10, 5, 20, 8), c.Write("ab\b\b\b\b"); }, 10, 5},
        CursorCase{"bell_does_not_move", [](Console& c) { c.Write("ab\a"); }, 3, 1},
        CursorCase{"carriage_return_to_column_one", [](Console& c) { c.GotoXY(5, 3), c.Write("x\r"); }, 1, 3},
        CursorCase{"line_feed_keeps_column", [](Console& c) { c.GotoXY(5, 3), c.Write("\n"); }, 5, 4},
        CursorCase{"writeln_starts_next_line", [](Console& c) { c.GotoXY(5, 3), c.WriteLn("abc"); }, 1, 4},
        CursorCase{"wrap_at_window_edge", [](Console& c) { c.Window(10, 5, 14, 8), c.Write("abcdefg"); }, 12,
                   6},
        CursorCase{"last_cell_of_screen_scrolls", [](Console& c) { c.GotoXY(80, 25), c.Write("x"); }, 1, 25},
        CursorCase{"last_cell_of_row_24_wraps", [](Console& c) { c.GotoXY(80, 24), c.Write("x"); }, 1, 25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Console, WritesInTheCurrentColours) {
  Console console;
  console.TextColor(14);
  console.TextBackground(1);
  console.Write("A");
  // Background 1 goes in the high nibble and colour 14 in the low one: 0x10 | 0x0E = 0x1E.
  EXPECT_EQ(console.Image().At(1, 1), (Cell{'A', 0x1E}));
}

TEST(Console, ColourCallsTreatTheBlinkBitAsTheOldRuntimeDid) {
  struct {
    std::uint8_t before;
    bool foreground;  // TextColor, else TextBackground
    int colour;
    std::uint8_t after;
  } const cases[] = {
      {0x1E, true, 0x1F, 0x9F},  // above 15: low nibble and blink
      {0x9E, true, 7, 0x17},     // 0-15 clears the blink bit
      {0x9E, true, 0x8C, 0x9C},  // colour + 128 blinks
      {0x9E, false, 2, 0xAE},    // the background keeps blink and foreground
      {0x1E, false, 9, 0x1E},    // only bits 0-2 of the background count
  };
  // Worked for the first case: 0x1F is above 15, so the low nibble 0xF and blink 0x80 join
  // background 1 to give 0x9F.
  for (const auto& c : cases) {
    Console console;
    console.SetAttr(c.before);
    if (c.foreground) {
      console.TextColor(c.colour);
    } else {
      console.TextBackground(c.colour);
    }
    EXPECT_EQ(console.Attr(), c.after)
        << std::hex << int{c.before} << (c.foreground ? " fg " : " bg ") << c.colour;
  }
}

TEST(Console, WrapAndScrollStayInsideTheWindow) {
  Console console;
  console.Write(std::string(80, '#'));  // row 1 all '#', the frame outside the window
  console.Window(3, 2, 6, 3);
  console.Write("abcdefghij");  // 4 per row, 2 rows: the window scrolls once
  EXPECT_EQ(RowText(console, 1), std::string(80, '#'));
  // Writing h into the window's last cell scrolls it, so efgh moves up to row 2 and ij starts row
  // 3 at the window's left edge, column 3.
  EXPECT_EQ(RowText(console, 2, 1, 8), "  efgh  ");
  EXPECT_EQ(RowText(console, 3, 1, 8), "  ij    ");
  EXPECT_EQ(RowText(console, 4, 1, 8), "        ");
}

TEST(Console, ScrollBlanksTheNewLineInTheCurrentColours) {
  Console console;
  console.Window(1, 1, 4, 2);
  console.TextBackground(4);
  // The second line feed on the window's bottom row scrolls, so row 1 takes row 2's blanks in the
  // default 0x07 and the new row 2 is blanked in 0x47.
  console.Write("ab\r\n\r\n");
  EXPECT_EQ(console.Image().At(1, 1), (Cell{' ', 0x07}));  // "ab" scrolled away
  EXPECT_EQ(console.Image().At(1, 2), (Cell{' ', 0x47}));
  EXPECT_EQ(console.Image().At(5, 2), (Cell{' ', 0x07}));  // outside the window
}

TEST(Console, BackspaceDoesNotErase) {
  Console console;
  // Two backspaces move the cursor back to b, and X overwrites only that cell, leaving c.
  console.Write("abc\b\bX");
  EXPECT_EQ(RowText(console, 1, 1, 3), "aXc");
}

TEST(Console, ControlBytesOtherThanTheFourAreGlyphs) {
  Console console;
  console.Write(std::string("\x01\x10\x7F\x09", 4));
  // Tab and DEL show as glyphs; the four glyphs are three UTF-8 bytes each, hence 12 bytes.
  EXPECT_EQ(RowText(console, 1).substr(0, 12), "☺►⌂○");
}

TEST(Console, ClrScrAndClrEolBlankOnlyTheWindow) {
  Console console;
  for (int row = 1; row <= 3; ++row) console.WriteLn(std::string(10, 'x'));
  console.Window(2, 1, 5, 2);
  console.TextBackground(2);
  // Only columns 2 to 5 of rows 1 and 2 are blanked, in attribute 0x27 from background 2.
  console.ClrScr();
  EXPECT_EQ(RowText(console, 1, 1, 7), "x    xx");
  EXPECT_EQ(RowText(console, 3, 1, 7), "xxxxxxx");
  EXPECT_EQ(console.Image().At(2, 2).attr, 0x27);
  console.Window(1, 3, 8, 3);
  console.GotoXY(3, 1);
  // ClrEol clears from column 3 to the window's right edge, column 8, and leaves the cursor in
  // place.
  console.ClrEol();
  EXPECT_EQ(RowText(console, 3, 1, 10), "xx      xx");
  EXPECT_EQ(console.Image().cursorColumn, 3);
}

TEST(Console, BellIsCountedAndRungOnTheDisplay) {
  HeadlessDisplay display;
  Console console(&display);
  console.Write("\a\a");
  EXPECT_EQ(console.BellCount(), 2);
  EXPECT_EQ(display.bells, 2);
  EXPECT_EQ(console.Image().At(1, 1).ch, ' ');
}

TEST(Console, PresentShowsTheImageWithItsCursor) {
  HeadlessDisplay display;
  Console console(&display);
  console.Window(5, 5, 10, 10);
  console.Write("hi");
  // Writing changes only the console's image; the display still holds what it was last shown.
  EXPECT_NE(display.shown.At(5, 5).ch, 'h');  // nothing shown before Present
  console.Present();
  EXPECT_EQ(display.shown.At(5, 5).ch, 'h');
  EXPECT_EQ(display.shown.cursorColumn, 7);
  EXPECT_EQ(display.shown.cursorRow, 5);
}

}  // namespace
}  // namespace qeb::platform

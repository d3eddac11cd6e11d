/*
 * Tests DrawBox by filling the screen with dots, drawing boxes with a line type, upper-left column
 * and row, width and height, and then checking single cells or a stored golden image. Because of
 * the dots, any cell the box did not write is easy to see.
 */
#include "screen/boxes.h"

#include <gtest/gtest.h>

#include <string>

#include "screen_fixture.h"
#include "support/golden.h"

namespace qeb::screen {
namespace {

class BoxTest : public ScreenTest {
 protected:
  // A dotted background shows which cells a box leaves alone.
  void Dots() {
    // Row 25 gets only 79 dots, and the row-25 check below looks at just those 79 cells.
    for (int row = 1; row <= 25; ++row) WriteAt(s, 1, row, std::string(row == 25 ? 79 : 80, '.'));
    FullScreen(s);
  }
};

TEST_F(BoxTest, ScreenFrameOfLineType6) {
  Dots();
  // Width 80 and height 24 from column 1, row 1 give a frame over rows 1 to 24, so row 25 must
  // keep its dots.
  DrawBox(s, 6, 1, 1, 80, 24);
  EXPECT_EQ(CharAt(1, 1), 0xDB);
  EXPECT_EQ(CharAt(2, 1), 0xDF);
  EXPECT_EQ(CharAt(79, 24), 0xDC);
  EXPECT_EQ(Row(25).substr(0, 79), std::string(79, '.')) << "row 25 is untouched";
  support::ExpectScreen(Image(), "screen/box_frame");
}

TEST_F(BoxTest, EveryLineTypeAndTheSmallestSizes) {
  Dots();
  for (int type = 1; type <= 7; ++type)
    DrawBox(s, static_cast<std::int16_t>(type), static_cast<std::int16_t>(2 + (type - 1) * 11), 2, 10, 5);
  DrawBox(s, 1, 2, 9, 2, 4);     // width 2: corners only on top and bottom
  DrawBox(s, 2, 6, 9, 12, 2);    // height 2: no sides
  DrawBox(s, 4, 20, 9, 2, 2);    // both
  DrawBox(s, 2, 31, 12, 18, 5);  // the Options menu's box
  support::ExpectScreen(Image(), "screen/box_line_types");
}

TEST_F(BoxTest, OptionsBoxLeavesItsInsideAlone) {
  Dots();
  // The box spans columns 31 to 48 (31 + 18 - 1) and rows 9 to 13 (9 + 5 - 1).
  DrawBox(s, 2, 31, 9, 18, 5);
  EXPECT_EQ(CharAt(31, 9), 0xC9);
  EXPECT_EQ(CharAt(48, 9), 0xBB);
  EXPECT_EQ(CharAt(31, 13), 0xC8);
  EXPECT_EQ(CharAt(48, 13), 0xBC);
  for (int row = 10; row <= 12; ++row) {
    EXPECT_EQ(CharAt(31, row), 0xBA);
    EXPECT_EQ(CharAt(48, row), 0xBA);
    for (int column = 32; column <= 47; ++column) ASSERT_EQ(CharAt(column, row), '.');
  }
  EXPECT_EQ(CharAt(49, 10), '.');
  EXPECT_EQ(CharAt(30, 10), '.');
}

TEST_F(BoxTest, LineTypeOutsideTheTableDrawsNothing) {
  Dots();
  // Types 0 and -1 are below the table and 8 is above it, so row 5, where each top edge would go,
  // must stay dotted.
  for (int type : {0, -1, 8}) DrawBox(s, static_cast<std::int16_t>(type), 5, 5, 10, 5);
  EXPECT_EQ(Row(5), std::string(80, '.'));
}

}  // namespace
}  // namespace qeb::screen

/*
 * Tests for the busy indicator, a shade that BusyTick writes at the place SetBusyPosition last
 * gave and that alternates on each tick between two shades. The fixture reads the characters back
 * from a real console's screen image.
 */
#include "common/busy_indicator.h"

#include <gtest/gtest.h>

#include "platform/console.h"

namespace qeb::common {
namespace {

// Character codes the tests expect for the two shades; the first tick at a place draws kDark.
constexpr std::uint8_t kLight = 176;
constexpr std::uint8_t kDark = 178;

class BusyTest : public ::testing::Test {
 protected:
  // Reads the screen image by screen column and row counted from 1, not by window coordinates.
  std::uint8_t At(int column, int row) const { return console.Image().At(column, row).ch; }
  platform::Console console;
  BusyIndicator busy;
};

TEST_F(BusyTest, TickBeforeAnyPositionWritesNothing) {
  BusyTick(busy, console);
  // With no position set, the tick still leaves the phase at 1, and the cursor does not move.
  EXPECT_EQ(busy.BusyPhase, 1);
  EXPECT_EQ(At(1, 1), ' ');
  EXPECT_EQ(console.WhereX(), 1);
}

TEST_F(BusyTest, TicksAlternateDarkThenLightAtTheSetPlace) {
  SetBusyPosition(busy, 38, 23);
  BusyTick(busy, console);
  EXPECT_EQ(At(38, 23), kDark);
  EXPECT_EQ(console.WhereX(), 39) << "the cursor stays behind the shade";
  BusyTick(busy, console);
  EXPECT_EQ(At(38, 23), kLight);
  EXPECT_EQ(At(39, 23), ' ');
  BusyTick(busy, console);
  EXPECT_EQ(At(38, 23), kDark);
}

TEST_F(BusyTest, PhaseCarriesOverToTheNextPosition) {
  SetBusyPosition(busy, 10, 5);
  BusyTick(busy, console);
  SetBusyPosition(busy, 20, 6);
  BusyTick(busy, console);
  // SetBusyPosition does not reset the phase: the first place keeps the dark shade and the next
  // tick draws the light one at the second place.
  EXPECT_EQ(At(10, 5), kDark);
  EXPECT_EQ(At(20, 6), kLight);
}

TEST_F(BusyTest, ZeroCoordinateSwitchesItOffUntilANewPosition) {
  // A zero or negative column or row counts as no position: the phase reads 1 after each of these
  // ticks, and the whole 80 by 25 screen stays blank.
  for (auto [column, row] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-2, 5}}) {
    SetBusyPosition(busy, static_cast<std::int16_t>(column), static_cast<std::int16_t>(row));
    BusyTick(busy, console);
    EXPECT_EQ(busy.BusyPhase, 1);
  }
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(At(column, row), ' ');
  SetBusyPosition(busy, 5, 5);
  BusyTick(busy, console);
  EXPECT_EQ(At(5, 5), kDark);
}

TEST_F(BusyTest, WritesInTheCurrentWindowAndColours) {
  // The window starts at column 2, row 4, so busy position (3,2) lands on screen cell (4,5), since
  // 2+3-1 = 4 and 4+2-1 = 5; the shade takes the current attribute 0x1E.
  console.Window(2, 4, 79, 21);
  console.SetAttr(0x1E);
  SetBusyPosition(busy, 3, 2);
  BusyTick(busy, console);
  EXPECT_EQ(At(4, 5), kDark);
  EXPECT_EQ(console.Image().At(4, 5).attr, 0x1E);
}

}  // namespace
}  // namespace qeb::common

/*
 * Tests FatalError, which clears the screen, writes a report for a numeric code between two rules
 * of 64 equals signs, rings the bell once and ends the program by throwing platform::ProgramExit
 * with code 0. For each case the test compares every report row, padded to 80 columns, checks that
 * every later row is blank and checks where the cursor ends up. It also checks that the visible
 * display already matched the screen image when the exit was thrown.
 */
#include "screen/fatal_error.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/io_error.h"
#include "screen_fixture.h"

namespace qeb::screen {
namespace {

struct ReportCase {
  const char* name;
  std::int16_t code;
  std::vector<std::string> rows;  // rows 1 on, as shown
};

class FatalErrorTest : public ScreenTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(FatalErrorTest, ClearsTheScreenWritesTheReportAndEnds) {
  const ReportCase& c = GetParam();
  WriteAt(s, 1, 10, "old text");
  WorkWindow(s);  // the report always takes the whole screen
  common::Services services;
  // The value stays -1 unless ProgramExit is caught, so the check for 0 also fails if FatalError
  // returns normally.
  int code = -1;
  try {
    FatalError(s, services, c.code);
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, 0);
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    const std::string& want = c.rows[i];
    EXPECT_EQ(Row(static_cast<int>(i) + 1), want + std::string(80 - want.size(), ' ')) << "row " << i + 1;
  }
  for (int row = static_cast<int>(c.rows.size()) + 1; row <= 25; ++row)
    EXPECT_EQ(Row(row), std::string(80, ' '));
  EXPECT_EQ(Bells(), 1);
  EXPECT_EQ(Image().cursorColumn, 1);
  // The cursor ends at column 1 of the row below the report, which is row 5 for the four-row
  // reports and row 4 for an unknown code.
  EXPECT_EQ(Image().cursorRow, static_cast<int>(c.rows.size()) + 1);
  EXPECT_TRUE(pc.display.shown.cells == Image().cells) << "the report is shown before the program ends";
}

const std::string kRule(64, '=');

INSTANTIATE_TEST_SUITE_P(
    Codes, FatalErrorTest,
    ::testing::Values(
        ReportCase{"CourseMenus", 1, {kRule, "QEB Error:", "Course Menus exceeded the maximum of 3", kRule}},
        ReportCase{"MenuItems",
                   2,
                   {kRule, "QEB Error:", "Course Menu exceeded the maximum number of items: 13", kRule}},
        ReportCase{"UnknownCode", 7, {kRule, "QEB Error:", kRule}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenTest, FatalErrorLeavesAClosedLogAlone) {
  common::Services services;  // DebugOn false, log never opened
  // When debugging is off, ending the program must not open the debug log as a side effect.
  EXPECT_THROW(FatalError(s, services, 1), platform::ProgramExit);
  EXPECT_FALSE(services.DebugLog.IsOpen());
}

}  // namespace
}  // namespace qeb::screen

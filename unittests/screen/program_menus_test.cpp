/*
 * Checks the course menus built from a list of test titles: box size and place, item labels,
 * positions, letters and the up, down, left and right links, plus the fixed Options menu and
 * results bar. Each course build goes through BuildMenus, which makes a catalogue, builds the
 * menus, links them only when there is more than one, and frees the catalogue. ExpectRing states
 * the link rules every menu here must keep. Other tests type keys into MenuChoose, compare drawn
 * screens with golden images, and expect ProgramExit when a build or insert exceeds a limit.
 */
#include "screen/program_menus.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue_fixture.h"
#include "common/services.h"
#include "platform/io_error.h"
#include "screen/menu_engine.h"
#include "screen_fixture.h"
#include "support/golden.h"

namespace qeb::screen {
namespace {

// Builds and links the course menus as the test list does.
void BuildMenus(Screen& s, common::Services& services, const std::vector<std::string>& titles,
                CourseMenuSet& menus) {
  common::LineList catalogue = MakeCatalogue(services.Nodes, titles);
  BuildCourseMenus(s, services, catalogue, menus);
  // With one menu no linking runs, so a single menu holds only its tests plus Sign-on and Quit, as
  // the three-test case shows with five items.
  if (menus.MenuCount > 1) LinkCourseMenus(s, services, menus);
  // The catalogue's lines go back to services.Nodes here, and the tests still read each item's
  // Lines afterwards, so the menus hold their own label text.
  common::FreeLineList(services.Nodes, catalogue);
}

// Build always fills the same menus object, so a second Build in one test replaces the first one's
// result.
class CourseMenuTest : public ScreenTest {
 protected:
  void Build(const std::vector<std::string>& titles) { BuildMenus(s, services, titles, menus); }
  common::Services services;
  CourseMenuSet menus;
};

// Every arrow leads back: the items form a ring in both directions.
void ExpectRing(const MenuRecord& menu) {
  // Items are numbered from 1 to ItemCount; Down must stay in that range before it is used as an
  // index, while Right is used unchecked.
  for (int i = 1; i <= menu.ItemCount; ++i) {
    const MenuItem& item = menu.Item(i);
    ASSERT_GE(item.Down, 1);
    ASSERT_LE(item.Down, menu.ItemCount);
    EXPECT_EQ(menu.Item(item.Down).Up, i) << "item " << i;
    EXPECT_EQ(menu.Item(item.Right).Left, i) << "item " << i;
    // Down steps to the next item and wraps: with five items, item 5 leads down to item 1.
    EXPECT_EQ(item.Down, i == menu.ItemCount ? 1 : i + 1) << "item " << i;
  }
}

TEST_F(CourseMenuTest, ThreeTestsWithLongTitles) {
  // Each label is " A - " plus 30 letters plus a blank, 36 columns, so the box is 38 wide with its
  // two borders. Rows: border 6, tests 7 to 9, separator 10, exit row 11, border 12, giving height
  // 7.
  Build({std::string(30, 'a'), std::string(30, 'b'), std::string(30, 'c')});
  ASSERT_EQ(menus.MenuCount, 1);
  const MenuRecord& menu = menus.Menu(1);
  EXPECT_EQ(menu.ItemCount, 5);
  EXPECT_EQ(menu.Box.Title, "Test List");
  EXPECT_EQ(menu.Box.LineType, 2);
  EXPECT_EQ(menu.Box.Column, 21);
  EXPECT_EQ(menu.Box.Row, 6);
  EXPECT_EQ(menu.Box.Width, 38);
  EXPECT_EQ(menu.Box.Height, 7);
  EXPECT_EQ(menu.Box.Separator, 10);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(menu.Item(i).Column, 22);
    EXPECT_EQ(menu.Item(i).Row, 6 + i);
    EXPECT_EQ(menu.Item(i).Length, 36);
    EXPECT_EQ(menu.Item(i).ItemID, 'A' + i - 1);
  }
  EXPECT_EQ(menu.Item(2).Lines[0], " B - " + std::string(30, 'b') + " ");
  EXPECT_EQ(menu.Item(4).Lines[0], " Sign-on ");
  EXPECT_EQ(menu.Item(4).Column, 22);
  EXPECT_EQ(menu.Item(4).Row, 11);
  EXPECT_EQ(menu.Item(4).ItemID, 'S');
  EXPECT_EQ(menu.Item(5).Lines[0], " Quit ");
  // Quit sits 12 columns right of the first exit item: 22 + 12 = 34.
  EXPECT_EQ(menu.Item(5).Column, 34);
  EXPECT_EQ(menu.Item(5).Row, 11);
  EXPECT_EQ(menu.Item(5).ItemID, 'Q');
  // The Quit item leads up and left to Sign-on, down and right to item 1.
  EXPECT_EQ(menu.Item(5).Up, 4);
  EXPECT_EQ(menu.Item(5).Down, 1);
  EXPECT_EQ(menu.Item(5).Left, 4);
  EXPECT_EQ(menu.Item(5).Right, 1);
  ExpectRing(menu);
}

TEST_F(CourseMenuTest, ShortTitlesPadToTheLongestAndQuitRunsPastTheBox) {
  Build({"X", "Long"});
  const MenuRecord& menu = menus.Menu(1);
  // "X" is padded to the length of "Long", so both labels are 10 columns wide.
  EXPECT_EQ(menu.Item(1).Lines[0], " A - X    ");
  EXPECT_EQ(menu.Item(1).Length, 10);
  EXPECT_EQ(menu.Box.Column, 34);
  const MenuItem& quit = menu.Item(4);
  // The box spans columns 34 to 45, but Quit starts at 34 + 1 + 12 = 47 and, 6 wide, ends at 52.
  EXPECT_GT(quit.Column + quit.Length - 1, menu.Box.Column + menu.Box.Width - 1);
}

TEST_F(CourseMenuTest, ElevenTestsGiveTwoLinkedMenus) {
  // Menu 1 takes tests 1 to 10 plus Sign-on, Menu 2 and Quit, which is 13 items. Menu 2 gets test
  // 11, relettered A, plus Sign-on, Menu 1 and Quit, which is 4.
  Build(NumberedTitles(11));
  ASSERT_EQ(menus.MenuCount, 2);
  const MenuRecord& first = menus.Menu(1);
  const MenuRecord& second = menus.Menu(2);
  EXPECT_EQ(first.ItemCount, 13);
  EXPECT_EQ(second.ItemCount, 4);
  EXPECT_EQ(first.Box.Title, "Test List 1");
  EXPECT_EQ(second.Box.Title, "Test List 2");
  EXPECT_EQ(first.Item(12).Lines[0], " Menu 2 ");
  EXPECT_EQ(second.Item(3).Lines[0], " Menu 1 ");
  EXPECT_EQ(second.Item(1).Lines[0], " A - Test 11 ");
  EXPECT_EQ(second.Item(1).ItemID, 'A');
  // Sign-on at B + 1, the next-menu item at B + 13, Quit at B + 24.
  const int b = second.Box.Column;
  EXPECT_EQ(second.Item(2).Column, b + 1);
  EXPECT_EQ(second.Item(3).Column, b + 13);
  EXPECT_EQ(second.Item(4).Column, b + 24);
  EXPECT_EQ(second.Item(3).ItemID, 'M');
  // The next-menu item 'M' shares the exit row with Sign-on and Quit.
  EXPECT_EQ(second.Item(3).Row, second.Item(2).Row);
  ExpectRing(first);
  ExpectRing(second);
}

// The letter search wraps from the last item of a full menu to the first.
TEST_F(CourseMenuTest, ALetterPressedOnQuitOfAFullMenuFindsTheEarlierTest) {
  Build(NumberedTitles(11));
  const MenuRecord& first = menus.Menu(1);
  ASSERT_EQ(first.ItemCount, kMaxMenuItems);
  MenuDraw(s, first);
  Type("b<CR>");
  std::int16_t current = first.ItemCount;  // Quit
  // MenuChoose starts at Quit and leaves the chosen item's number in current.
  MenuChoose(s, first, first.ItemCount, current);
  EXPECT_EQ(current, 2);
}

TEST_F(CourseMenuTest, LaterMenuIsNeverNarrower) {
  std::vector<std::string> titles = NumberedTitles(12);
  // Test 11 opens menu 2. Its label, " A - " plus 40 letters plus a blank, is 46 wide, so the box
  // is 48 wide and shorter labels are padded with blanks up to 46.
  titles[10] = std::string(40, 'L');
  Build(titles);
  ASSERT_EQ(menus.MenuCount, 2);
  EXPECT_EQ(menus.Menu(1).Box.Width, 2 + 13);  // " J - Test 10 " is the widest of menu 1
  EXPECT_EQ(menus.Menu(2).Box.Width, 2 + 46);
  EXPECT_EQ(menus.Menu(2).Item(2).Lines[0], " B - Test 12 " + std::string(33, ' '));

  // Titles in the other order: menu 2 keeps the width menu 1 needed.
  std::vector<std::string> reversed = NumberedTitles(12);
  // The long title now sits in menu 1; menu 2's own labels are short, yet it takes menu 1's width.
  reversed[0] = std::string(40, 'L');
  Build(reversed);
  EXPECT_EQ(menus.Menu(2).Box.Width, menus.Menu(1).Box.Width);
}

TEST_F(CourseMenuTest, ThirtyTestsFillThreeMenus) {
  // Thirty titles fill three menus of ten tests each. The next-menu item of menu 3 points back to
  // Menu 1 (3 % 3 + 1). Quit lands on row 18: border 6, tests 7 to 16, separator 17.
  Build(NumberedTitles(30));
  ASSERT_EQ(menus.MenuCount, 3);
  for (int m = 1; m <= 3; ++m) {
    const MenuRecord& menu = menus.Menu(m);
    EXPECT_EQ(menu.ItemCount, 13);
    EXPECT_EQ(menu.Box.Title, "Test List " + std::to_string(m));
    EXPECT_EQ(menu.Item(10).ItemID, 'J');
    EXPECT_EQ(menu.Item(11).Lines[0], " Sign-on ");
    EXPECT_EQ(menu.Item(12).Lines[0], " Menu " + std::to_string(m % 3 + 1) + " ");
    EXPECT_EQ(menu.Item(13).Lines[0], " Quit ");
    EXPECT_EQ(menu.Item(13).Row, 18);
    ExpectRing(menu);
  }
}

TEST_F(CourseMenuTest, RebuildingGivesTheSameMenus) {
  // The set built first from 3 titles and then from 11 must match a set built once into a fresh
  // object with separate Services, so nothing from the first build may carry over.
  Build(NumberedTitles(3));
  Build(NumberedTitles(11));
  common::Services otherServices;
  CourseMenuSet fresh;
  BuildMenus(s, otherServices, NumberedTitles(11), fresh);
  for (int m = 1; m <= 2; ++m) {
    for (int i = 1; i <= menus.Menu(m).ItemCount; ++i) {
      const MenuItem& a = menus.Menu(m).Item(i);
      const MenuItem& b = fresh.Menu(m).Item(i);
      EXPECT_EQ(a.Lines[0], b.Lines[0]);
      EXPECT_EQ(a.Up, b.Up);
      EXPECT_EQ(a.Down, b.Down);
      EXPECT_EQ(a.Left, b.Left);
      EXPECT_EQ(a.Right, b.Right);
      EXPECT_EQ(a.Column, b.Column);
    }
  }
}

TEST_F(CourseMenuTest, CourseMenuGolden) {
  Build(NumberedTitles(11));
  MenuDraw(s, menus.Menu(1));
  support::ExpectScreen(Image(), "screen/course_menu_1_of_2");
}

TEST_F(CourseMenuTest, ThirtyOneTestsEndTheProgramWithTheReport) {
  // An open debug log with one line in it shows what the fatal end does to the log.
  services.DebugOn = true;
  services.DebugLog.Assign(pc.machine.files, "DEBUG.TXT");
  services.DebugLog.Create();
  services.DebugLog.WriteLine("before the error");
  try {
    // Thirty-one titles need more than the three full menus that thirty fill. The build ends the
    // program through ProgramExit with code 0 instead of returning, rings the bell once, and
    // leaves the log closed holding only its earlier line.
    Build(NumberedTitles(31));
    FAIL() << "FatalError returned";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  support::ExpectScreen(Image(), "screen/fatal_course_menus");
  EXPECT_EQ(Bells(), 1);
  EXPECT_FALSE(services.DebugLog.IsOpen());
  EXPECT_EQ(dir.ReadFile("DEBUG.TXT"), "before the error\r\n");
}

TEST_F(CourseMenuTest, InsertIntoAFullMenuEndsTheProgram) {
  // Ten titles give one menu of 12 items, so the first insert reaches 13 and the second must end
  // the program with the message on row 3.
  Build(NumberedTitles(10));
  MenuRecord& menu = menus.Menu(1);
  InsertNextMenuItem(s, services, menu, '2');
  ASSERT_EQ(menu.ItemCount, 13);
  EXPECT_THROW(InsertNextMenuItem(s, services, menu, '3'), platform::ProgramExit);
  EXPECT_EQ(Row(3).substr(0, 52), "Course Menu exceeded the maximum number of items: 13");
}

TEST_F(ScreenTest, SectionStyleExitItems) {
  // Only the item positions are set. MenuAddExitItems puts the exit row two rows below the last
  // item (9 + 2 = 11), with the Options label 9 columns wide.
  MenuRecord menu;
  MenuReset(menu);
  menu.ItemCount = 3;
  for (int i = 1; i <= 3; ++i) {
    menu.Item(i).Column = 22;
    menu.Item(i).Row = static_cast<std::int16_t>(6 + i);
  }
  MenuAddExitItems(menu, kOptionsExit);
  EXPECT_EQ(menu.ItemCount, 5);
  EXPECT_EQ(menu.Item(4).Lines[0], " Options ");
  EXPECT_EQ(menu.Item(4).ItemID, 'O');
  EXPECT_EQ(menu.Item(4).Length, 9);
  EXPECT_EQ(menu.Item(4).Row, 11);
  EXPECT_EQ(menu.Item(5).Column, 34);
  EXPECT_EQ(menu.Item(5).Length, 6);
  ExpectRing(menu);
}

TEST_F(ScreenTest, ExitItemsOfAnEmptyMenuGoInsideItsBox) {
  MenuRecord menu;
  MenuReset(menu);
  // With no items, the exit items go one column inside the box (30 + 1) and on the row after the
  // separator (7 + 1 = 8).
  menu.Box = {.Title = "T", .LineType = 2, .Column = 30, .Row = 6, .Width = 20, .Height = 4, .Separator = 7};
  MenuAddExitItems(menu, kOptionsExit);
  ASSERT_EQ(menu.ItemCount, 2);
  EXPECT_EQ(menu.Item(1).Column, 31);
  EXPECT_EQ(menu.Item(1).Row, 8);
  EXPECT_EQ(menu.Item(2).Column, 43);
  ExpectRing(menu);
}

TEST(FixedMenus, OptionsMenu) {
  MenuRecord menu;
  BuildOptionsMenu(menu);
  EXPECT_EQ(menu.ItemCount, 3);
  EXPECT_EQ(menu.Box.Title, " Options ");
  EXPECT_EQ(menu.Box.Column, 31);
  EXPECT_EQ(menu.Box.Row, 9);
  EXPECT_EQ(menu.Box.Width, 18);
  EXPECT_EQ(menu.Box.Height, 5);
  EXPECT_EQ(menu.Box.Separator, 0);
  EXPECT_EQ(menu.Item(3).Lines[0], " Test List      ");
  EXPECT_EQ(menu.Item(3).Row, 12);
  // Item 1 of this menu keeps Length 0, although Length equals the label width in course menus.
  EXPECT_EQ(menu.Item(1).Length, 0);
  ExpectRing(menu);
}

TEST(FixedMenus, ResultsBar) {
  MenuRecord menu;
  // BuildResultsBar resets the record, so the LineType preset here reads back as 0.
  menu.Box.LineType = 2;  // whatever was there before is reset
  BuildResultsBar(menu);
  EXPECT_EQ(menu.Box.LineType, 0);
  ASSERT_EQ(menu.ItemCount, 4);
  // Each item starts one column after the one before it ends: 3 + 14 + 1 = 18, 18 + 7 + 1 = 26, 26
  // + 19 + 1 = 46. Two items share the letter 'S'.
  const struct {
    int column;
    const char* text;
    char id;
  } expected[] = {{3, " Section Menu ", 'S'},
                  {18, " Print ", 'P'},
                  {26, " See Prescriptions ", 'S'},
                  {46, " Quit ", 'Q'}};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(menu.Item(i).Column, expected[i - 1].column);
    EXPECT_EQ(menu.Item(i).Row, 21);
    EXPECT_EQ(menu.Item(i).Lines[0], expected[i - 1].text);
    EXPECT_EQ(menu.Item(i).ItemID, expected[i - 1].id);
  }
  ExpectRing(menu);
  // Left from the first item wraps to the last.
  EXPECT_EQ(menu.Item(1).Left, 4);
}

}  // namespace
}  // namespace qeb::screen

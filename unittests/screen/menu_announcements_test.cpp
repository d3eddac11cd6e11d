// What a menu says as its highlight moves: the item as it is read, and its
// place among the items that carry their letters, or among all where none
// does.
#include "screen/menu_announcements.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "screen/announce.h"
#include "screen/program_menus.h"

namespace qeb::screen {
namespace {

// TextLines is taken from how many lines are given, and the lines are stored from index 0 onward.
// Slots after them keep whatever MenuReset left.
void SetItem(MenuItem& item, std::uint8_t id, std::initializer_list<std::string> lines) {
  item.ItemID = id;
  item.TextLines = static_cast<std::int16_t>(lines.size());
  int j = 0;
  for (const std::string& line : lines) item.Lines[static_cast<std::size_t>(j++)] = line;
}

// A question's answer menu: the start slot (carrying the question's first
// characters), two choices, the second of two lines, Skip and Cancel.
MenuRecord AnswerMenu() {
  MenuRecord menu;
  MenuReset(menu);
  SetItem(menu.Item(1), 0, {"Which gas do plants "});
  SetItem(menu.Item(2), 'A', {"A. Oxygen "});
  SetItem(menu.Item(3), 'B', {"B. Carbon         ", "   dioxide        "});
  SetItem(menu.Item(4), 'S', {" Skip the question "});
  SetItem(menu.Item(5), 'C', {" Cancel the test "});
  // ItemCount is set by hand because SetItem changes only the item it is given.
  menu.ItemCount = 5;
  return menu;
}

MenuRecord CourseMenu() {
  MenuRecord menu;
  MenuReset(menu);
  SetItem(menu.Item(1), 'A', {" A - World Geography "});
  SetItem(menu.Item(2), 'B', {" B - Science         "});
  menu.ItemCount = 2;
  // MenuAddExitItems appends two items after the current count, and the cases below expect items 3
  // and 4 to be read as Sign-on and Quit.
  MenuAddExitItems(menu, kSignOnExit);
  return menu;
}

MenuRecord Options() {
  MenuRecord menu;
  BuildOptionsMenu(menu);
  return menu;
}

MenuRecord Bar() {
  MenuRecord menu;
  BuildResultsBar(menu);
  return menu;
}

struct HighlightCase {
  const char* name;
  std::function<MenuRecord()> menu;
  int item;
  std::string said;
};

class HighlightTextTest : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(HighlightTextTest, SaysTheItemAndItsPlace) {
  // Each case's menu is a function, so every run builds a fresh MenuRecord.
  EXPECT_EQ(HighlightText(GetParam().menu(), GetParam().item), GetParam().said);
}

// In the answer menu only A and B have places, so A is 1 of 2 and B is 2 of 2. Skip and Cancel are
// read by their text alone, and the start slot, whose ID is 0, says nothing. The two lines of item
// 3 are joined with their spare blanks dropped.
INSTANTIATE_TEST_SUITE_P(
    Menus, HighlightTextTest,
    ::testing::Values(HighlightCase{"start_slot_says_nothing", AnswerMenu, 1, ""},
                      HighlightCase{"first_choice", AnswerMenu, 2, "A, Oxygen, 1 of 2"},
                      HighlightCase{"choice_of_two_lines", AnswerMenu, 3, "B, Carbon dioxide, 2 of 2"},
                      HighlightCase{"skip_has_no_place_among_choices", AnswerMenu, 4, "Skip the question"},
                      HighlightCase{"cancel", AnswerMenu, 5, "Cancel the test"},
                      HighlightCase{"test_of_a_course_menu", CourseMenu, 2, "B, Science, 2 of 2"},
                      HighlightCase{"sign_on", CourseMenu, 3, "Sign-on"},
                      HighlightCase{"quit", CourseMenu, 4, "Quit"},
                      HighlightCase{"menu_without_letters", Options, 3, "Test List, 3 of 3"},
                      HighlightCase{"bar", Bar, 3, "See Prescriptions, 3 of 4"}),
    [](const ::testing::TestParamInfo<HighlightCase>& info) { return std::string(info.param.name); });

TEST(SpokenTextTest, LeavesOutBoxesAndSpareBlanks) {
  // Frame bytes are dropped, runs of blanks collapse to one, and blanks at both ends go, which
  // leaves only "Which one?".
  EXPECT_EQ(SpokenText("\xba  Which   one? \xba  "), "Which one?");
  EXPECT_EQ(SpokenText("\xc4\xc4\xc4\xc4"), "");
  EXPECT_EQ(SpokenText("\xda Question 1 of 3"), "Question 1 of 3");
  // Other bytes above 127 are kept as they stand.
  EXPECT_EQ(SpokenText("JOS\x90 M\x9aLLER"), "JOS\x90 M\x9aLLER") << "letters of the code page stay";
}

}  // namespace
}  // namespace qeb::screen

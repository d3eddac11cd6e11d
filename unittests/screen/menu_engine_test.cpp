/*
 * Tests the menu engine. MenuDraw paints a menu's box, title and items, and MenuChoose reads
 * scripted keys and clicks, follows each item's Up, Down, Left and Right links and leaves the
 * confirmed item in current. MenuItemAt maps a screen cell to an item number, or 0. Each test
 * queues its script first, then calls MenuChoose, and checks the chosen item, the bell count, that
 * the script was used up and the colours left on screen.
 */
#include "screen/menu_engine.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/program_menus.h"
#include "screen_fixture.h"
#include "support/golden.h"

namespace qeb::screen {
namespace {

struct ChooseCase {
  const char* name;
  const char* script;
  std::int16_t chosen;
  int bells;
};

class OptionsMenuChoose : public ScreenTest, public ::testing::WithParamInterface<ChooseCase> {
 protected:
  // Every test gets its own Options menu, whose three items lie on rows 10 to 12 between columns
  // 32 and 47.
  OptionsMenuChoose() { BuildOptionsMenu(menu); }
  MenuRecord menu;
};

TEST_P(OptionsMenuChoose, ReturnsTheConfirmedItem) {
  const ChooseCase& c = GetParam();
  MenuDraw(s, menu);
  Type(c.script);
  std::int16_t current = 1;
  // The EscMovesToEscapeItem case shows that ESC moves the highlight to the item given in the
  // third argument, here 3.
  MenuChoose(s, menu, 3, current);
  EXPECT_EQ(current, c.chosen);
  EXPECT_EQ(Bells(), c.bells);
  // Finished shows that MenuChoose consumed the whole script and did not return early.
  EXPECT_TRUE(pc.keys.Finished());
  for (int i = 1; i <= 3; ++i) {
    // Columns 32 and 47 are the first and last cells of each item, so both ends of every highlight
    // are checked.
    EXPECT_EQ(AttrAt(32, 9 + i), i == current ? kHighlightAttr : kNormalAttr) << "item " << i;
    EXPECT_EQ(AttrAt(47, 9 + i), i == current ? kHighlightAttr : kNormalAttr) << "item " << i;
  }
}

// Every script starts on item 1. The letter t belongs to items 1 and 3, so one t moves to 3 and a
// second wraps back to 1. A letter only moves the highlight and RETURN confirms it. Arrows wrap
// between items 1 and 3. Each unknown letter or unhandled extended key rings the bell once without
// moving. A click on an item confirms it at once, while clicks beside every item are ignored.
INSTANTIATE_TEST_SUITE_P(
    Keys, OptionsMenuChoose,
    ::testing::Values(ChooseCase{"ReturnConfirmsFirst", "<CR>", 1, 0},
                      ChooseCase{"SharedLetterMovesToNextCarrier", "t<CR>", 3, 0},
                      ChooseCase{"SharedLetterWrapsAround", "tt<CR>", 1, 0},
                      ChooseCase{"LetterOnlyMoves", "s<CR>", 2, 0},
                      ChooseCase{"LetterOfCurrentOnlyStays", "ss<CR>", 2, 0},
                      ChooseCase{"EscMovesToEscapeItem", "<ESC><CR>", 3, 0},
                      ChooseCase{"UpFromFirstGoesToLast", "<UP><CR>", 3, 0},
                      ChooseCase{"DownFromLastGoesToFirst", "<DOWN><DOWN><DOWN><CR>", 1, 0},
                      ChooseCase{"RightAndCtrlLeft", "<RIGHT><RIGHT><C-LEFT><CR>", 2, 0},
                      ChooseCase{"UnknownLetterRingsBell", "x<CR>", 1, 1},
                      ChooseCase{"OtherExtendedKeyRingsBell", "<F1><PGDN><CR>", 1, 2},
                      // Items 1-3 cover columns 32-47 of rows 10-12.
                      ChooseCase{"ClickChoosesTheItem", "<CLICK:40,11>", 2, 0},
                      ChooseCase{"ClickOnFirstCell", "<CLICK:32,12>", 3, 0},
                      ChooseCase{"ClickOnLastCell", "<CLICK:47,11>", 2, 0},
                      ChooseCase{"ClickOnTheHighlightedItem", "<CLICK:33,10>", 1, 0},
                      ChooseCase{"ClickBesideEveryItemDoesNothing",
                                 "<CLICK:31,11><CLICK:48,11><CLICK:40,9><CLICK:40,13>"
                                 "<CLICK:1,1><DOWN><CR>",
                                 2, 0},
                      ChooseCase{"KeysAfterAClickBesideStillWork", "<CLICK:80,25>t<CR>", 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenTest, OptionsMenuGolden) {
  MenuRecord menu;
  BuildOptionsMenu(menu);
  MenuDraw(s, menu);
  // The snapshot is taken after s has moved the highlight to item 2 and before RETURN closes the
  // menu.
  Type("s<SNAP:chosen><CR>");
  std::int16_t current = 1;
  MenuChoose(s, menu, 3, current);
  // A 9-character title over the box of columns 31-48 starts at column 35.
  EXPECT_EQ(CharAt(34, 9), 0xCD);
  EXPECT_EQ(CharAt(35, 9), ' ');
  EXPECT_EQ(CharAt(36, 9), ' ');
  EXPECT_EQ(CharAt(37, 9), 'O');
  EXPECT_EQ(CharAt(45, 9), ' ');
  EXPECT_EQ(CharAt(46, 9), 0xCD);
  support::ExpectScreen(pc.keys.snapshots.at("chosen"), "screen/options_menu");
}

TEST_F(ScreenTest, ReturnOnItemWithoutKeyRingsAndStays) {
  MenuRecord menu;
  MenuReset(menu);
  menu.ItemCount = 2;
  // Item 2 has ID 0, and each item links to the other in every direction.
  menu.Item(1) = {
      .Column = 5, .Row = 5, .Lines = {" one "}, .ItemID = 'O', .Up = 2, .Down = 2, .Right = 2, .Left = 2};
  menu.Item(2) = {
      .Column = 5, .Row = 6, .Lines = {" two "}, .ItemID = 0, .Up = 1, .Down = 1, .Right = 1, .Left = 1};
  MenuDraw(s, menu);
  // DOWN goes to item 2, where both RETURNs ring the bell without closing; UP goes back to item 1,
  // and the last RETURN confirms it, giving two bells in all.
  Type("<DOWN><CR><CR><UP><CR>");
  std::int16_t current = 1;
  MenuChoose(s, menu, 1, current);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(Bells(), 2);
  EXPECT_TRUE(pc.keys.Finished());
}

// A click on an item that has no key is the arrows to it and a RETURN that
// cannot confirm it: the highlight moves, the bell rings, the menu stays.
TEST_F(ScreenTest, ClickOnItemWithoutKeyRingsAndStays) {
  MenuRecord menu;
  MenuReset(menu);
  menu.ItemCount = 2;
  menu.Item(1) = {
      .Column = 5, .Row = 5, .Lines = {" one "}, .ItemID = 'O', .Up = 2, .Down = 2, .Right = 2, .Left = 2};
  menu.Item(2) = {
      .Column = 5, .Row = 6, .Lines = {" two "}, .ItemID = 0, .Up = 1, .Down = 1, .Right = 1, .Left = 1};
  MenuDraw(s, menu);
  // The first click, at column 7 of row 6, lies inside " two " (columns 5 to 9) and only moves the
  // highlight. The click at column 9 of row 5 then confirms item 1.
  Type("<CLICK:7,6><SNAP:moved><CLICK:9,5>");
  std::int16_t current = 1;
  MenuChoose(s, menu, 1, current);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(Bells(), 1);
  const platform::ScreenImage& moved = pc.keys.snapshots.at("moved");
  EXPECT_EQ(moved.At(5, 6).attr, kHighlightAttr);
  EXPECT_EQ(moved.At(5, 5).attr, kNormalAttr);
  EXPECT_TRUE(pc.keys.Finished());
}

// Every line of an item takes the click, each as long as its own text.
TEST_F(ScreenTest, MenuItemAtCoversEachLineOfAnItem) {
  MenuRecord menu;
  MenuReset(menu);
  menu.ItemCount = 2;
  menu.Item(1) = {.Column = 10, .Row = 12, .TextLines = 3, .Lines = {"abcd", "ef", "ghi", "unused"}};
  menu.Item(2) = {.Column = 10, .Row = 15, .Lines = {"xyz"}};
  struct Case {
    platform::ScreenPoint cell;
    int item;
  };
  // A line's clickable cells run from the item's column for the length of its own text: "abcd"
  // covers 10 to 13, "ef" 10 to 11 and "ghi" 10 to 12. The fourth line is beyond TextLines and
  // takes no clicks. "xyz" on row 15 covers 10 to 12 for item 2.
  const Case cases[] = {
      {{10, 12}, 1}, {{13, 12}, 1}, {{14, 12}, 0}, {{11, 13}, 1}, {{12, 13}, 0}, {{12, 14}, 1}, {{13, 14}, 0},
      {{10, 15}, 2}, {{12, 15}, 2}, {{13, 15}, 0}, {{9, 12}, 0},  {{10, 11}, 0}, {{10, 16}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MenuItemAt(s, menu, c.cell), c.item) << c.cell.column << "," << c.cell.row;
  }
}

TEST_F(ScreenTest, MultiLineItemIsHighlightedOnEveryLine) {
  MenuRecord menu;
  MenuReset(menu);
  menu.ItemCount = 1;
  menu.Item(1) = {.Column = 10,
                  .Row = 12,
                  .TextLines = 2,
                  .Lines = {"ab", "cd"},
                  .ItemID = 'A',
                  .Up = 1,
                  .Down = 1,
                  .Right = 1,
                  .Left = 1};
  // MenuDraw is never called, so the text on rows 12 and 13 must come from MenuChoose drawing the
  // highlighted item itself.
  Type("<CR>");
  std::int16_t current = 1;
  MenuChoose(s, menu, 1, current);
  EXPECT_EQ(Row(12).substr(9, 2), "ab");
  EXPECT_EQ(Row(13).substr(9, 2), "cd");
  EXPECT_EQ(AttrAt(10, 12), kHighlightAttr);
  EXPECT_EQ(AttrAt(11, 13), kHighlightAttr);
  EXPECT_EQ(s.con.Attr(), kNormalAttr) << "the normal colours are current afterwards";
}

TEST_F(ScreenTest, MenuDrawWithoutBoxTitleOrSeparator) {
  MenuRecord menu;
  MenuReset(menu);
  menu.ItemCount = 1;
  menu.Item(1).Lines[0] = "item";
  menu.Item(1).Column = 3;
  menu.Item(1).Row = 21;
  // The title, box position, size and separator are all set, but the line type is still the 0 that
  // MenuReset left.
  menu.Box.Title = "ignored";
  menu.Box.Column = 2;
  menu.Box.Row = 18;
  menu.Box.Width = 10;
  menu.Box.Height = 5;
  menu.Box.Separator = 20;
  MenuDraw(s, menu);  // line type 0: only the item
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(Row(row), row == 21 ? "  item" + std::string(74, ' ') : std::string(80, ' ')) << row;

  menu.Box.LineType = 1;
  menu.Box.Title.clear();
  menu.Box.Separator = 0;
  // The second draw uses the same screen, now with line type 1, no title and Separator 0.
  MenuDraw(s, menu);
  EXPECT_EQ(CharAt(2, 18), 0xDA);
  for (int column = 3; column <= 10; ++column) EXPECT_EQ(CharAt(column, 18), 0xC4) << "no title";
  EXPECT_EQ(CharAt(11, 18), 0xBF);
  for (int column = 3; column <= 10; ++column) EXPECT_EQ(CharAt(column, 20), ' ') << "no separator";
}

}  // namespace
}  // namespace qeb::screen

/*
 * Tests DumpMenu, which writes a menu's description, its box fields and each item's position,
 * length, text lines, ID and four neighbours to a text log, with every line ending in CR LF. The
 * helper creates DEBUG.TXT, dumps one menu, closes the file and reads it back, so each test sees
 * exactly one dump. The first test compares a whole dump, and the second looks only for the lines
 * that show edge cases.
 */
#include "screen/menu_dump.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue_fixture.h"
#include "common/services.h"
#include "screen/program_menus.h"
#include "screen_fixture.h"

namespace qeb::screen {
namespace {

class MenuDumpTest : public ScreenTest {
 protected:
  // The log's text after dumping menu with the description.
  std::string Dump(const MenuRecord& menu, const std::string& description) {
    platform::TextFile log;
    log.Assign(pc.machine.files, "DEBUG.TXT");
    log.Create();
    DumpMenu(log, description, menu);
    log.Close();
    return dir.ReadFile("DEBUG.TXT");
  }
};

TEST_F(MenuDumpTest, CourseMenuWithTwoTests) {
  common::Services services;
  CourseMenuSet menus;
  common::LineList catalogue = MakeCatalogue(services.Nodes, {"Algebra", "Geometry"});
  // Two catalogue entries give four items: A and B for the tests, then Sign-on and Quit. The links
  // wrap, so Up from item 1 is 4 and Down from item 4 is 1.
  BuildCourseMenus(s, services, catalogue, menus);
  // Each text line is printed after six blanks, so the 14-character " A - Algebra  " shows with
  // seven leading blanks.
  const std::string expected =
      "\r\n"
      "DESCRIPTION:       Course Menu\r\n"
      "  Number of Items: 4\r\n"
      "  Box Fields:\r\n"
      "    Title:         Test List\r\n"
      "    Line Type:     2\r\n"
      "    UL Column/Row: 32/6\r\n"
      "    Width, Height: 16, 6\r\n"
      "    Separator:     9\r\n"
      "  Menu Item #1\r\n"
      "    Column/Row:    33/7\r\n"
      "    Length:        14\r\n"
      "    Text Lines:    1\r\n"
      "       A - Algebra  \r\n"
      "    Item ID:       A (65)\r\n"
      "    Up,Dn,Lf,Rt:   4, 2, 4, 2\r\n"
      "  Menu Item #2\r\n"
      "    Column/Row:    33/8\r\n"
      "    Length:        14\r\n"
      "    Text Lines:    1\r\n"
      "       B - Geometry \r\n"
      "    Item ID:       B (66)\r\n"
      "    Up,Dn,Lf,Rt:   1, 3, 1, 3\r\n"
      "  Menu Item #3\r\n"
      "    Column/Row:    33/10\r\n"
      "    Length:        9\r\n"
      "    Text Lines:    1\r\n"
      "       Sign-on \r\n"
      "    Item ID:       S (83)\r\n"
      "    Up,Dn,Lf,Rt:   2, 4, 2, 4\r\n"
      "  Menu Item #4\r\n"
      "    Column/Row:    45/10\r\n"
      "    Length:        6\r\n"
      "    Text Lines:    1\r\n"
      "       Quit \r\n"
      "    Item ID:       Q (81)\r\n"
      "    Up,Dn,Lf,Rt:   3, 1, 3, 1\r\n";
  EXPECT_EQ(Dump(menus.Menu(1), "Course Menu"), expected);
}

TEST_F(MenuDumpTest, ItemWithoutKeyNegativeNumbersAndSeveralLines) {
  MenuRecord menu;
  MenuReset(menu);
  menu.ItemCount = 1;
  menu.Box.Column = -3;
  // Only the first TextLines entries of Lines are written, so "not shown" in the third slot must
  // not appear.
  menu.Item(1).TextLines = 2;
  menu.Item(1).Lines = {"first", "second", "not shown", ""};
  const std::string text = Dump(menu, "Answers");
  EXPECT_NE(text.find("    UL Column/Row: -3/1\r\n"), std::string::npos);
  EXPECT_NE(text.find("      first\r\n      second\r\n    Item ID:       "), std::string::npos);
  // The explicit length of 26 keeps the NUL byte: an ID of 0 is written as that raw byte and then
  // its number in parentheses.
  EXPECT_NE(text.find(std::string("    Item ID:       \0 (0)\r\n", 26)), std::string::npos);
  EXPECT_EQ(text.find("not shown"), std::string::npos);
  // MenuReset's open ends: up and left 0, down and right 2.
  EXPECT_NE(text.find("    Up,Dn,Lf,Rt:   0, 2, 0, 2\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qeb::screen

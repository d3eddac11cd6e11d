/*
 * Fills MenuRecord slots, numbered from 1, for the course menus, the options menu and the results
 * bar. BuildCourseMenus turns the catalogue's key/title pairs into lettered items, ten to a menu.
 * FinishCourseMenu closes each menu by laying it out first and then appending Sign-on and Quit.
 * That order matters, because MenuAddExitItems places them from the laid-out rows. LinkCourseMenus
 * then numbers the titles and inserts a " Menu n " item before each Quit, which chains the menus
 * in a ring. The options menu and the results bar are fixed layouts with hand-set neighbours.
 */
#include "screen/program_menus.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/letter_case.h"
#include "screen/fatal_error.h"
#include "screen/screen_primitives.h"

namespace qeb::screen {

namespace {

constexpr std::int16_t kCourseMenuTop = 6;
constexpr std::string_view kCourseMenuTitle = "Test List";

// This narrows without a check; callers pass lengths already cut to the text capacity.
std::int16_t Int16(std::size_t n) {
  return static_cast<std::int16_t>(n);
}

// Length always follows the cut label, and the layout code relies on it.
void SetLabel(MenuItem& item, std::string_view text) {
  item.Lines[0] = CutText(std::string(text));
  item.Length = Int16(item.Lines[0].size());
}

// Closes menu m: its item count, layout and exit items.
void FinishCourseMenu(MenuRecord& menu, int itemsPlaced, std::int16_t maxLength) {
  menu.ItemCount = static_cast<std::int16_t>(itemsPlaced);
  // Laying out before adding exit items gives MenuAddExitItems final rows to place them under.
  LayoutCourseMenu(menu, maxLength);
  MenuAddExitItems(menu, kSignOnExit);
}

}  // namespace

void MenuAddExitItems(MenuRecord& menu, std::int16_t kind) {
  // n is the slot for the exit item, and Item(n-1) is the last test. For example, with tests on
  // rows 7 to 9, the exit row is 11. " Sign-on " is 9 wide, so Quit starts 12 columns right of it.
  const int n = menu.ItemCount + 1;
  int x = menu.Box.Column + 1;
  int y = menu.Box.Row + 2;
  if (menu.ItemCount > 0) {
    x = menu.Item(1).Column;
    y = menu.Item(n - 1).Row + 2;
  }

  MenuItem& exit = menu.Item(n);
  exit.Column = static_cast<std::int16_t>(x);
  exit.Row = static_cast<std::int16_t>(y);
  if (kind == kSignOnExit) {
    SetLabel(exit, " Sign-on ");
    exit.ItemID = 'S';
  } else {
    SetLabel(exit, " Options ");
    exit.ItemID = 'O';
  }

  MenuItem& quit = menu.Item(n + 1);
  quit.Column = static_cast<std::int16_t>(x + exit.Length + 3);
  quit.Row = static_cast<std::int16_t>(y);
  SetLabel(quit, " Quit ");
  quit.ItemID = 'Q';
  // Quit's Down and Right lead back to item 1, and item 1's Up and Left lead to Quit, closing the
  // ring.
  quit.Down = 1;
  quit.Right = 1;

  menu.Item(1).Up = static_cast<std::int16_t>(n + 1);
  menu.Item(1).Left = static_cast<std::int16_t>(n + 1);
  menu.ItemCount = static_cast<std::int16_t>(n + 1);
}

void BuildCourseMenus(Screen& s, common::Services& services, common::LineList catalogue,
                      CourseMenuSet& menus) {
  // Starting from empty records keeps neighbours of an earlier, different
  // build from leaking into this one.
  for (MenuRecord& menu : menus.Menus) MenuReset(menu);

  int i = 1;
  std::int16_t maxLength = 0;
  int m = 1;
  char letter = 'A' - 1;
  const common::LineNode* node = catalogue;
  // Nodes come as key then title, so the loop stops when no title follows the current key node.
  while (node != nullptr && node->Next != nullptr) {
    ++letter;
    // After J the current menu is closed and lettering restarts at A in the next one. Going past
    // kMaxCourseMenus ends the program.
    if (letter > 'A' + kTestsPerCourseMenu - 1) {
      FinishCourseMenu(menus.Menu(m), i - 1, maxLength);
      ++m;
      if (m > kMaxCourseMenus) FatalError(s, services, 1);
      letter = 'A';
      i = 1;
    }
    node = node->Next;  // the title node of the pair
    MenuItem& item = menus.Menu(m).Item(i);
    // The letter goes into index 1, so a title "Algebra" becomes " A - Algebra ". The text is cut
    // before the letter is set, and it always has at least six characters.
    std::string label = CutText("   - " + node->Text + " ");
    label[1] = letter;
    SetLabel(item, label);
    item.ItemID = static_cast<std::uint8_t>(letter);
    maxLength = std::max(maxLength, item.Length);
    ++i;
    if (node->Next != nullptr) node = node->Next;
  }
  // An empty catalogue still closes menu 1, with no tests and only Sign-on and Quit.
  FinishCourseMenu(menus.Menu(m), i - 1, maxLength);
  menus.MenuCount = static_cast<std::int16_t>(m);
}

void LayoutCourseMenu(MenuRecord& menu, std::int16_t maxLength) {
  const int n = menu.ItemCount;
  for (int i = 1; i <= n; ++i) {
    MenuItem& item = menu.Item(i);
    if (item.Lines[0].size() < static_cast<std::size_t>(std::max<int>(maxLength, 0)))
      item.Lines[0].resize(static_cast<std::size_t>(maxLength), ' ');
    item.Length = maxLength;
  }
  // For example, maxLength 20 gives left column (80-24)/2+1 = 29, a box 22 wide, and items at
  // column 30 from row 7. The separator row n+7 is the one just below the last test.
  const int left = (80 - (maxLength + 4)) / 2 + 1;
  menu.Box.Title = std::string(kCourseMenuTitle);
  menu.Box.LineType = 2;
  menu.Box.Column = static_cast<std::int16_t>(left);
  menu.Box.Row = kCourseMenuTop;
  menu.Box.Width = static_cast<std::int16_t>(maxLength + 2);
  menu.Box.Height = static_cast<std::int16_t>(n + 4);
  menu.Box.Separator = static_cast<std::int16_t>(n + kCourseMenuTop + 1);
  for (int i = 1; i <= n; ++i) {
    menu.Item(i).Column = static_cast<std::int16_t>(left + 1);
    menu.Item(i).Row = static_cast<std::int16_t>(i + kCourseMenuTop);
  }
}

void InsertNextMenuItem(Screen& s, common::Services& services, MenuRecord& menu, char digit) {
  const int n = menu.ItemCount;
  if (n >= kMaxMenuItems) FatalError(s, services, 2);
  // Slot n keeps Quit's position and its Up and Left, so the new item takes Quit's place. Quit
  // moves 11 columns right, which is the 8-wide label plus 3.
  menu.Item(n + 1) = menu.Item(n);  // Quit moves one slot on

  MenuItem& next = menu.Item(n);  // keeps Quit's place and its way up to Sign-on
  std::string label = " Menu   ";
  // The digit goes into index 6, so a digit '2' gives " Menu 2 ".
  label[6] = digit;
  SetLabel(next, label);
  next.ItemID = 'M';
  next.Down = static_cast<std::int16_t>(n + 1);
  next.Right = static_cast<std::int16_t>(n + 1);

  MenuItem& quit = menu.Item(n + 1);
  quit.Column = static_cast<std::int16_t>(quit.Column + 11);
  quit.Up = static_cast<std::int16_t>(n);
  quit.Left = static_cast<std::int16_t>(n);

  menu.Item(1).Up = static_cast<std::int16_t>(n + 1);
  menu.Item(1).Left = static_cast<std::int16_t>(n + 1);
  menu.ItemCount = static_cast<std::int16_t>(n + 1);
}

void LinkCourseMenus(Screen& s, common::Services& services, CourseMenuSet& menus) {
  const int count = menus.MenuCount;
  if (count < 2) return;  // a single menu has nowhere to go
  for (int m = 1; m <= count; ++m) {
    MenuRecord& menu = menus.Menu(m);
    // Each title gets its number, for example "Test List 2".
    menu.Box.Title = CutText(menu.Box.Title + " " + std::to_string(m));
    // The digit wraps around: with three menus, 1 points to 2, 2 points to 3, and 3 points back to
    // 1.
    const char nextMenu = static_cast<char>('0' + (m == count ? 1 : m + 1));
    InsertNextMenuItem(s, services, menu, nextMenu);
  }
}

void BuildOptionsMenu(MenuRecord& menu) {
  MenuReset(menu);
  menu.Box.Title = " Options ";
  menu.Box.LineType = 2;
  menu.Box.Column = 31;
  menu.Box.Row = 9;
  menu.Box.Width = 18;
  menu.Box.Height = 5;
  menu.ItemCount = 3;
  struct Entry {
    const char* text;
    char id;
    int up, down, right, left;
  };
  // The up, down, right and left values link the three items in a ring: 1, 2, 3 and back to 1.
  constexpr Entry kEntries[] = {
      {" Take a Test    ", 'T', 3, 2, 2, 3},
      {" Section Report ", 'S', 1, 3, 3, 1},
      {" Test List      ", 'T', 2, 1, 1, 2},
  };
  for (int i = 1; i <= 3; ++i) {
    const Entry& e = kEntries[i - 1];
    MenuItem& item = menu.Item(i);
    item.Column = 32;
    item.Row = static_cast<std::int16_t>(9 + i);
    item.Lines[0] = e.text;  // Length stays 0: this menu is laid out by hand
    item.ItemID = static_cast<std::uint8_t>(e.id);
    SetNeighbours(item, e.up, e.down, e.right, e.left);
  }
}

void BuildResultsBar(MenuRecord& menu) {
  MenuReset(menu);
  menu.ItemCount = 4;
  constexpr const char* kTexts[] = {" Section Menu ", " Print ", " See Prescriptions ", " Quit "};
  int column = 3;
  for (int i = 1; i <= 4; ++i) {
    MenuItem& item = menu.Item(i);
    item.Column = static_cast<std::int16_t>(column);
    item.Row = kResultsBarRow;
    SetLabel(item, kTexts[i - 1]);
    // The ID is the label's first letter after its leading blank, upper-cased.
    item.ItemID = platform::UpperLetter(static_cast<std::uint8_t>(item.Lines[0][1]));
    // Neighbours wrap around, so item 4 leads on to item 1 and item 1 leads back to item 4.
    SetNeighbours(item, i == 1 ? 4 : i - 1, i == 4 ? 1 : i + 1, i == 4 ? 1 : i + 1, i == 1 ? 4 : i - 1);
    // Columns run 3, 18, 26 and 46, each item one blank after the one before it.
    column += item.Length + 1;
  }
}

}  // namespace qeb::screen

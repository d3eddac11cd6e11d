// The menus whose content is fixed or built from the test catalogue: the
// course menus of the test list, the options of a test and the results bar.
#pragma once

#include <cstdint>

#include "common/line_list.h"
#include "common/services.h"
#include "screen/menu_record.h"
#include "screen/screen.h"

namespace qeb::screen {

inline constexpr int kTestsPerCourseMenu = 10;  // letters A-J

enum ExitItemsKind : std::int16_t { kSignOnExit = 1, kOptionsExit = 2 };

// Appends " Sign-on " (kind 1) or " Options " (kind 2), then " Quit ", on one
// row two below the last item, from the first item's column, and closes the
// items into a ring. An empty menu gets them on the box's second row, from
// the column inside the box's left border.
void MenuAddExitItems(MenuRecord& menu, std::int16_t kind);

// One to three course menus of at most ten tests each from the catalogue,
// whose nodes come in pairs (key node, title node). A 31st test ends the
// program through FatalError(1).
void BuildCourseMenus(Screen& s, common::Services& services, common::LineList catalogue,
                      CourseMenuSet& menus);
// Pads every test item to maxLength, centres the menu and boxes it.
void LayoutCourseMenu(MenuRecord& menu, std::int16_t maxLength);
// Puts the item " Menu <digit> " between Sign-on and Quit; a menu that
// already holds 13 items ends the program through FatalError(2).
void InsertNextMenuItem(Screen& s, common::Services& services, MenuRecord& menu, char digit);
// Numbers the titles of two or three course menus and links them in a ring
// through their next-menu items.
void LinkCourseMenus(Screen& s, common::Services& services, CourseMenuSet& menus);

void BuildOptionsMenu(MenuRecord& menu);
void BuildResultsBar(MenuRecord& menu);
// The results bar's items, in its order, and the row it stands on.
enum ResultsBarItem : std::int16_t {
  kResultsSectionMenu = 1,
  kResultsPrint = 2,
  kResultsPrescriptions = 3,
  kResultsQuit = 4,
};
inline constexpr int kResultsBarRow = 21;

}  // namespace qeb::screen

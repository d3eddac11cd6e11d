// Drawing a menu and letting the student choose from it with the arrow
// keys, the item letters, RETURN and ESC.
#pragma once

#include <cstdint>

#include "screen/menu_record.h"
#include "screen/screen.h"

namespace qeb::screen {

// Box, title (centred on the screen's middle), separator and every item,
// none highlighted.
void MenuDraw(Screen& s, const MenuRecord& menu);
// Item index, highlighted when highlight is 1, plain for any other value.
void MenuDrawItem(Screen& s, const MenuRecord& menu, int index, int highlight);
// The item whose text covers the screen cell at (column, row) as MenuDraw
// draws it in the current window; 0 when none does.
int MenuItemAt(const Screen& s, const MenuRecord& menu, platform::ScreenPoint cell);
// Highlights current and moves it until RETURN confirms an item that has a
// key; ESC only moves to escapeItem. A click or tap on an item moves the
// highlight there and confirms it, as the arrows and RETURN would; a click
// beside every item does nothing. On return current is the chosen item,
// drawn highlighted.
void MenuChoose(Screen& s, const MenuRecord& menu, std::int16_t escapeItem, std::int16_t& current);

}  // namespace qeb::screen

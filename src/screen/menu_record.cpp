/*
 * MenuReset empties a menu, resets its box, and links all 13 slots in a line, so item 1 points up
 * and left to 0 and item 13 points down and right to 14 until a builder sets real neighbours.
 * SetNeighbours sets the four links in the order up, down, right, left.
 */
#include "screen/menu_record.h"

namespace qeb::screen {

void MenuReset(MenuRecord& menu) {
  menu.ItemCount = 0;
  menu.Box = MenuBox{};
  for (int i = 1; i <= kMaxMenuItems; ++i) {
    MenuItem& item = menu.Item(i);
    // The whole item is reset, text and ID included, before the default links are set.
    item = MenuItem{};
    item.Up = static_cast<std::int16_t>(i - 1);
    item.Down = static_cast<std::int16_t>(i + 1);
    item.Right = static_cast<std::int16_t>(i + 1);
    item.Left = static_cast<std::int16_t>(i - 1);
  }
}

void SetNeighbours(MenuItem& item, int up, int down, int right, int left) {
  item.Up = static_cast<std::int16_t>(up);
  item.Down = static_cast<std::int16_t>(down);
  item.Right = static_cast<std::int16_t>(right);
  item.Left = static_cast<std::int16_t>(left);
}

}  // namespace qeb::screen

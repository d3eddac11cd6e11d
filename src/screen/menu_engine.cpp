/*
 * Draws menus and runs the loop that lets the student choose from them. MenuChoose reads keys
 * through ReadMenuKey and maps each one to a target item: the arrows to the current item's Up,
 * Down, Left or Right, letters to the next item with that ItemID, ESC to escapeItem, and a click
 * to the item under the pointer through MenuItemAt. Each move redraws the old item plain and the
 * new one highlighted, then announces the new one. RETURN ends the loop only on an item whose
 * ItemID is non-zero.
 */
#include "screen/menu_engine.h"

#include <algorithm>
#include <bitset>
#include <string>

#include "platform/keyboard.h"
#include "screen/boxes.h"
#include "screen/menu_announcements.h"
#include "screen/screen_primitives.h"

namespace qeb::screen {

namespace {

// The next item after current, cyclically, that carries key; current itself
// when no other item does.
std::int16_t NextItemWithKey(const MenuRecord& menu, std::int16_t current, std::uint8_t key) {
  int candidate = current;
  do {
    // Wraps from ItemCount back to 1: with 3 items, current 3 and the key of item 2, it tries 1,
    // then 2, and stops.
    candidate = candidate >= menu.ItemCount ? 1 : candidate + 1;
  } while (candidate != current && menu.Item(candidate).ItemID != key);
  return static_cast<std::int16_t>(candidate);
}

void RingBell(Screen& s) {
  s.con.Write(static_cast<char>(kBell));
}

}  // namespace

void MenuDraw(Screen& s, const MenuRecord& menu) {
  const MenuBox& box = menu.Box;
  if (box.LineType > 0) {
    DrawBox(s, box.LineType, box.Column, box.Row, box.Width, box.Height);
    if (!box.Title.empty()) {
      const int titleLength = static_cast<int>(box.Title.size());
      // Centred on column 40 whatever the box's place: the title "Results" (7 characters) is
      // written as " Results " from column 40 - 4 = 36.
      WriteAt(s, 40 - (titleLength + 2) / 2, box.Row, " " + box.Title + " ");
    }
    if (box.Separator > 0) {
      // The rule fills the box's inside width on screen row Separator.
      WriteAt(s, box.Column + 1, box.Separator, RepeatChar(static_cast<char>(kRuleChar), box.Width - 2));
    }
  }
  for (int i = 1; i <= menu.ItemCount; ++i) MenuDrawItem(s, menu, i, 0);
  // The title is announced after the items are drawn.
  AnnounceTitle(s, menu);
}

void MenuDrawItem(Screen& s, const MenuRecord& menu, int index, int highlight) {
  const MenuItem& item = menu.Item(index);
  const bool highlighted = highlight == 1;
  // A plain item is written in prompt colours; a highlighted one switches to highlight colours for
  // each line and back afterwards.
  SetPromptColours(s);
  const int lines = std::clamp<int>(item.TextLines, 0, kMaxItemLines);
  for (int j = 1; j <= lines; ++j) {
    s.con.GotoXY(item.Column, item.Row + j - 1);
    if (highlighted) SetHighlightColours(s);
    s.con.Write(item.Lines[static_cast<std::size_t>(j - 1)]);
    if (highlighted) SetNormalColours(s);
  }
  // Normal colours are restored, so the caller does not inherit the prompt colours.
  SetNormalColours(s);
}

int MenuItemAt(const Screen& s, const MenuRecord& menu, platform::ScreenPoint cell) {
  // MenuDrawItem writes line j of an item from (Column, Row + j - 1) of the
  // window, one cell per character; the highlight covers exactly those.
  const int column = cell.column - s.con.WindowLeft() + 1;
  const int row = cell.row - s.con.WindowTop() + 1;
  for (int i = 1; i <= menu.ItemCount; ++i) {
    const MenuItem& item = menu.Item(i);
    const int line = row - item.Row;
    if (line < 0 || line >= std::clamp<int>(item.TextLines, 0, kMaxItemLines)) continue;
    const int length = static_cast<int>(item.Lines[static_cast<std::size_t>(line)].size());
    // The first item in number order that covers the cell wins.
    if (column >= item.Column && column < item.Column + length) return i;
  }
  return 0;
}

void MenuChoose(Screen& s, const MenuRecord& menu, std::int16_t escapeItem, std::int16_t& current) {
  // RETURN, ESC and each item's ID are accepted; an item with ItemID 0 only sets bit 0.
  std::bitset<256> accepted;
  accepted.set(platform::kReturn);
  accepted.set(platform::kEsc);
  for (int i = 1; i <= menu.ItemCount; ++i) accepted.set(menu.Item(i).ItemID);

  MenuDrawItem(s, menu, current, 1);
  AnnounceHighlight(s, menu, current);
  std::uint8_t key = 0;
  do {
    std::int16_t next = current;
    bool extended = false;
    ReadMenuKey(s, key, extended);
    const MenuItem& item = menu.Item(current);
    if (extended) {
      switch (key) {
        case 'u': next = item.Up; break;
        case 'd': next = item.Down; break;
        case 'r': next = item.Right; break;
        case 'l': next = item.Left; break;
        // ReadMenuKey reports arrows as 'u', 'd', 'r', 'l' and a click as 'c'; any other extended
        // code rings the bell.
        case 'c':
          // A click on an item is the arrows to it and RETURN.
          if (const int clicked = MenuItemAt(s, menu, s.LastClick()); clicked != 0) {
            next = static_cast<std::int16_t>(clicked);
            key = platform::kReturn;
          }
          break;
        default: RingBell(s);
      }
    } else if (accepted.test(key)) {
      if (key == platform::kEsc) {
        next = escapeItem;
      } else if (key != platform::kReturn) {
        // A letter only moves the highlight; RETURN is still needed to confirm it.
        next = NextItemWithKey(menu, current, key);
      }
    } else {
      RingBell(s);
    }
    if (next != current) {
      MenuDrawItem(s, menu, current, 0);
      current = next;
      MenuDrawItem(s, menu, current, 1);
      AnnounceHighlight(s, menu, current);
    }
    if (key == platform::kReturn && menu.Item(current).ItemID == 0) {
      // Replacing the key keeps the loop condition from ending on an item that cannot be
      // confirmed.
      key = 1;  // an item without a key cannot be confirmed
      RingBell(s);
    }
  } while (key != platform::kReturn);
}

}  // namespace qeb::screen

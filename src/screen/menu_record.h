// The menu record: up to 13 items placed anywhere on the screen, optionally
// inside a titled box. Each item names its own neighbour for each arrow key,
// so any layout gets the navigation it needs. Items count from 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qeb::screen {

inline constexpr int kMaxMenuItems = 13;
inline constexpr int kMaxItemLines = 4;
inline constexpr int kMaxCourseMenus = 3;

struct MenuBox {
  std::string Title;          // written into the top border; empty for none
  std::int16_t LineType = 0;  // 1-7; 0 or less: no box, title or separator
  std::int16_t Column = 1;    // top-left corner, screen coordinates
  std::int16_t Row = 1;
  std::int16_t Width = 0;  // outer size
  std::int16_t Height = 0;
  std::int16_t Separator = 0;  // screen row of a rule inside the box; 0 or less: none
};

struct MenuItem {
  std::int16_t Column = 1;                       // where the text begins
  std::int16_t Row = 1;                          // row of the first text line
  std::int16_t Length = 0;                       // label width, for layout and the menu dump
  std::int16_t TextLines = 1;                    // 1-4
  std::array<std::string, kMaxItemLines> Lines;  // Lines[0] is line 1
  std::uint8_t ItemID = 0;                       // the selecting key in capitals; 0: cannot be confirmed
  std::int16_t Up = 0;                           // item numbers the arrow keys move to
  std::int16_t Down = 0;
  std::int16_t Right = 0;
  std::int16_t Left = 0;
};

struct MenuRecord {
  std::int16_t ItemCount = 0;
  MenuBox Box;
  std::array<MenuItem, kMaxMenuItems> Items;

  // Item n, counted from 1; a number outside 1-13 throws std::out_of_range
  // rather than touching memory that is no item.
  MenuItem& Item(int n) { return Items.at(static_cast<std::size_t>(n - 1)); }
  const MenuItem& Item(int n) const { return Items.at(static_cast<std::size_t>(n - 1)); }
};

// The course menus of the test list: how many are in use (1-3) and the
// records, counted from 1.
struct CourseMenuSet {
  std::int16_t MenuCount = 0;
  std::array<MenuRecord, kMaxCourseMenus> Menus;

  MenuRecord& Menu(int m) { return Menus.at(static_cast<std::size_t>(m - 1)); }
  const MenuRecord& Menu(int m) const { return Menus.at(static_cast<std::size_t>(m - 1)); }
};

// The empty menu: no items, no box; slot i leads up and left to i - 1 and
// down and right to i + 1, which every builder closes into a ring.
void MenuReset(MenuRecord& menu);
// Where the arrow keys lead from item.
void SetNeighbours(MenuItem& item, int up, int down, int right, int left);

}  // namespace qeb::screen

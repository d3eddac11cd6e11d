/*
 * Writes a menu's box fields and then each item's fields as labelled lines to the debug log.
 */
#include "screen/menu_dump.h"

#include <algorithm>
#include <string>

#include "screen/screen_primitives.h"

namespace qeb::screen {

namespace {

std::string Num(int n) {
  return std::to_string(n);
}

}  // namespace

void DumpMenu(platform::TextFile& log, std::string_view description, const MenuRecord& menu) {
  const MenuBox& box = menu.Box;
  log.WriteLine();
  log.WriteLine("DESCRIPTION:       " + CutText(std::string(description)));
  log.WriteLine("  Number of Items: " + Num(menu.ItemCount));
  log.WriteLine("  Box Fields:");
  log.WriteLine("    Title:         " + box.Title);
  log.WriteLine("    Line Type:     " + Num(box.LineType));
  log.WriteLine("    UL Column/Row: " + Num(box.Column) + "/" + Num(box.Row));
  log.WriteLine("    Width, Height: " + Num(box.Width) + ", " + Num(box.Height));
  log.WriteLine("    Separator:     " + Num(box.Separator));
  // Capped at 13 so that a bad ItemCount cannot reach the out_of_range throw in Item.
  const int count = std::min<int>(menu.ItemCount, kMaxMenuItems);
  for (int i = 1; i <= count; ++i) {
    const MenuItem& item = menu.Item(i);
    log.WriteLine("  Menu Item #" + Num(i));
    log.WriteLine("    Column/Row:    " + Num(item.Column) + "/" + Num(item.Row));
    log.WriteLine("    Length:        " + Num(item.Length));
    log.WriteLine("    Text Lines:    " + Num(item.TextLines));
    const int lines = std::clamp<int>(item.TextLines, 0, kMaxItemLines);
    for (int j = 1; j <= lines; ++j) log.WriteLine("      " + item.Lines[static_cast<std::size_t>(j - 1)]);
    std::string id = "    Item ID:       ";
    // The ID is written as its character and then its number, e.g. "B (66)".
    id.push_back(static_cast<char>(item.ItemID));
    log.WriteLine(id + " (" + Num(item.ItemID) + ")");
    // Up, down, left, right: not the order of the record's fields.
    log.WriteLine("    Up,Dn,Lf,Rt:   " + Num(item.Up) + ", " + Num(item.Down) + ", " + Num(item.Left) +
                  ", " + Num(item.Right));
  }
}

}  // namespace qeb::screen

/*
 * Builds the section menu from a test's chapter list and turns the student's choice into a chapter
 * node, a return to the options, or the end of the run. FillSectionMenu walks the list two nodes
 * at a time (key node, then title node) and pads the lettered items to one width. ChooseSection
 * lays the box around that width, adds the exit items and runs the menu. The item chosen is kept
 * in the results state, so ChosenSectionText and CurrentSectionTitle read the title back from its
 * label later.
 */
#include "results/section_choice.h"

#include <algorithm>

#include "common/exit_request.h"
#include "screen/menu_engine.h"
#include "screen/program_menus.h"
#include "screen/screen_primitives.h"

namespace qeb::results {

namespace {

constexpr std::int16_t kSectionMenuTop = 6;
constexpr std::size_t kLabelPrefix = 5;       // " A - "
constexpr std::int16_t kEmptyMenuWidth = 18;  // " Options ", three blanks, " Quit "

}  // namespace

std::int16_t FillSectionMenu(screen::MenuRecord& menu, const common::LineNode* chapters) {
  menu.ItemCount = 0;
  const common::LineNode* pair = chapters;
  // Stops after ten items, or at a key node with no title node after it.
  for (int i = 0; i < kMaxSections && pair != nullptr && pair->Next != nullptr; ++i) {
    screen::MenuItem& item = menu.Item(i + 1);
    item.Row = static_cast<std::int16_t>(i + kSectionMenuTop + 1);
    item.ItemID = static_cast<std::uint8_t>('A' + i);
    // The second blank becomes the item's letter, so the first item reads " A - ", then the title
    // and a blank.
    std::string label = screen::CutText("   - " + pair->Next->Text + " ");
    label[1] = static_cast<char>(item.ItemID);
    item.Lines[0] = label;
    item.Length = static_cast<std::int16_t>(label.size());
    menu.ItemCount = static_cast<std::int16_t>(i + 1);
    pair = pair->Next->Next;
  }

  // A title longer than every label widens all items: a 20-character title and 15-character labels
  // give width 22 and column 40 - 11 = 29.
  std::int16_t width = static_cast<std::int16_t>(menu.Box.Title.size() + 2);
  for (int i = 1; i <= menu.ItemCount; ++i) width = std::max(width, menu.Item(i).Length);
  for (int i = 1; i <= menu.ItemCount; ++i) {
    screen::MenuItem& item = menu.Item(i);
    item.Lines[0].resize(static_cast<std::size_t>(width), ' ');
    item.Length = width;
    item.Column = static_cast<std::int16_t>(40 - width / 2);
  }
  return width;
}

void ChooseSection(screen::Screen& s, ResultsState& r, const common::LineNode& titleNode,
                   common::LineNode* chapters, std::int16_t& start, common::LineNode*& sectionNode,
                   std::int16_t& mode) {
  screen::MenuRecord& menu = r.SectionMenu;
  screen::MenuReset(menu);
  menu.Box.Title = titleNode.Text;
  r.CurrentTestTitle = titleNode.Text;

  std::int16_t width = FillSectionMenu(menu, chapters);
  const std::int16_t n = menu.ItemCount;
  // Without a single section the box is laid out as for items wide enough
  // for " Options " and " Quit ", which land inside it on its second row.
  if (n == 0) width = std::max(width, kEmptyMenuWidth);
  menu.Box.LineType = 2;
  // The box starts one column left of the items and is two wider, so the items sit inside its
  // borders.
  menu.Box.Column = static_cast<std::int16_t>(40 - width / 2 - 1);
  menu.Box.Row = kSectionMenuTop;
  menu.Box.Width = static_cast<std::int16_t>(width + 2);
  menu.Box.Height = static_cast<std::int16_t>(n + 4);
  menu.Box.Separator = static_cast<std::int16_t>(n + 7);
  screen::MenuAddExitItems(menu, screen::kOptionsExit);

  screen::MenuDraw(s, menu);
  screen::WriteAt(s, 3, screen::kStatusRow, kSelectSection);
  s.con.Write(mode == kSeeReport ? "see a report." : "take a test.");

  // The exit items are added after the sections, so Quit is taken as the last item and Options as
  // the one before it.
  const std::int16_t quitItem = menu.ItemCount;
  const std::int16_t optionsItem = static_cast<std::int16_t>(quitItem - 1);
  sectionNode = nullptr;
  // The menu hands back a confirmed item: a chapter, Options or Quit.
  std::int16_t current = start;
  screen::MenuChoose(s, menu, optionsItem, current);
  screen::ClearWorkArea(s);
  screen::ClearStatusLine(s);
  r.LastSectionChoice = current;
  if (current == quitItem) throw common::ExitRequest{};
  if (current == optionsItem) {
    mode = kBackToOptions;
    return;
  }
  common::LineNode* pair = chapters;
  // Item k's pair is reached by stepping two nodes k - 1 times, matching the pairing in
  // FillSectionMenu: item 3 takes four steps.
  for (int k = 1; k < current; ++k) pair = pair->Next->Next;
  sectionNode = pair;
}

std::string ChosenSectionText(const ResultsState& r) {
  // Before any choice (zero) or for an item number past the menu, there is no title.
  if (r.LastSectionChoice < 1 || r.LastSectionChoice > r.SectionMenu.ItemCount) return {};
  const std::string& label = r.SectionMenu.Item(r.LastSectionChoice).Lines[0];
  return label.size() > kLabelPrefix ? label.substr(kLabelPrefix) : std::string();
}

std::string CurrentSectionTitle(const ResultsState& r) {
  return screen::TrimRight(ChosenSectionText(r));
}

}  // namespace qeb::results

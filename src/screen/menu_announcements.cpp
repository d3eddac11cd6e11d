/*
 * Builds what a menu says when it is drawn or its highlight moves. ItemText joins an item's lines
 * and filters them through SpokenText; LetterLabel finds a leading label that repeats the item's
 * ItemID. HighlightText uses that label both to shorten the item and to decide which items count
 * for its "n of m" place.
 */
#include "screen/menu_announcements.h"

#include "screen/announce.h"

namespace qeb::screen {

namespace {

std::string ItemText(const MenuItem& item) {
  std::string text;
  for (int j = 0; j < item.TextLines && j < kMaxItemLines; ++j) {
    if (!text.empty()) text += ' ';
    text += item.Lines[static_cast<std::size_t>(j)];
  }
  return SpokenText(text);
}

// The length of the label that names the item's letter at the start of
// its text, or 0.
std::size_t LetterLabel(const MenuItem& item, const std::string& text) {
  // The text has already lost its leading blanks, so " B - World Geography " is tested as "B -
  // World Geography"; an ItemID of 0 never counts as a letter.
  if (item.ItemID == 0 || text.empty() || static_cast<std::uint8_t>(text[0]) != item.ItemID) return 0;
  const std::string_view rest = std::string_view(text).substr(1);
  // "B. Carbon dioxide": the letter, the period and the blank make 3 characters.
  if (rest.starts_with(". ")) return 3;
  if (rest.starts_with(" - ")) return 4;
  return 0;
}

bool Lettered(const MenuItem& item) {
  return LetterLabel(item, ItemText(item)) > 0;
}

}  // namespace

std::string SpokenItem(const MenuItem& item) {
  const std::string text = ItemText(item);
  const std::size_t label = LetterLabel(item, text);
  if (label == 0) return text;
  // "B. Carbon dioxide" becomes "B, Carbon dioxide".
  return text.substr(0, 1) + ", " + text.substr(label);
}

std::string HighlightText(const MenuRecord& menu, int index) {
  const MenuItem& item = menu.Item(index);
  if (item.ItemID == 0) return {};  // the question's start slot: nothing to choose yet
  std::string text = SpokenItem(item);
  bool anyLettered = false;
  // One lettered item anywhere puts the whole menu in lettered mode.
  for (int i = 1; i <= menu.ItemCount; ++i) anyLettered = anyLettered || Lettered(menu.Item(i));
  const bool lettered = Lettered(item);
  if (anyLettered && !lettered) return text;
  int place = 0, count = 0;
  for (int i = 1; i <= menu.ItemCount; ++i) {
    const MenuItem& other = menu.Item(i);
    // In lettered mode only lettered items are counted; otherwise each item with a non-zero ItemID
    // is, e.g. Prescriptions highlighted as the second of four gives "Prescriptions, 2 of 4".
    if (anyLettered ? !Lettered(other) : other.ItemID == 0) continue;
    ++count;
    if (i == index) place = count;
  }
  return text + ", " + std::to_string(place) + " of " + std::to_string(count);
}

void AnnounceTitle(Screen& s, const MenuRecord& menu) {
  // The title is said only when the box is drawn, since MenuDraw writes the title only then.
  if (menu.Box.LineType > 0) Announce(s, menu.Box.Title);
}

void AnnounceHighlight(Screen& s, const MenuRecord& menu, int index) {
  Announce(s, HighlightText(menu, index));
}

}  // namespace qeb::screen

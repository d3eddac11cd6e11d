// What a menu says to a student who cannot see it: its title when it is
// drawn, and the highlighted item whenever the highlight moves.
#pragma once

#include <string>

#include "screen/menu_record.h"
#include "screen/screen.h"

namespace qeb::screen {

// An item's text as it is said: "B, Carbon dioxide" for an item labelled
// with its letter ("B. Carbon dioxide", " B - World Geography "), else the
// text itself ("Skip the question").
std::string SpokenItem(const MenuItem& item);
// What the highlight on item index says: the item and, among the items
// labelled with their letters, its place ("B, Carbon dioxide, 2 of 5"); in
// a menu without such items its place among all ("Print, 2 of 4"). An item
// that cannot be chosen says nothing.
std::string HighlightText(const MenuRecord& menu, int index);

void AnnounceTitle(Screen& s, const MenuRecord& menu);
void AnnounceHighlight(Screen& s, const MenuRecord& menu, int index);

}  // namespace qeb::screen

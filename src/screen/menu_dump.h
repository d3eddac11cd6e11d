// A field-by-field description of a menu for the debug log, so that the
// generated course menus can be examined without looking at the screen.
#pragma once

#include <string_view>

#include "platform/text_file.h"
#include "screen/menu_record.h"

namespace qeb::screen {

// Appends the description of menu to the open log.
void DumpMenu(platform::TextFile& log, std::string_view description, const MenuRecord& menu);

}  // namespace qeb::screen

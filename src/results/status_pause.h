// A message on the status line that waits for one key.
#pragma once

#include <string_view>

#include "screen/screen.h"

namespace qeb::results {

// Writes message and "Press any key to continue ..." from column 3 of the
// status line in the prompt colours, reads one key (both codes of an
// extended key) and clears the status line again. With keepKey the key
// read ends up in LastKey (the second code of an extended key).
void StatusPause(screen::Screen& s, std::string_view message, bool keepKey);

}  // namespace qeb::results

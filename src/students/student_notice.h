// A short message to the student on row 21 that stays until a key is
// pressed, for the cases where a file cannot take what it is asked to.
#pragma once

#include <string_view>

#include "screen/screen.h"

namespace qeb::students {

inline constexpr int kNoticeColumn = 3;
inline constexpr int kNoticeRow = 21;

// Writes text at column 3 of row 21, waits for a key ("Press any key to
// continue ..." on the status line) and blanks row 21 again.
void ShowNotice(screen::Screen& s, std::string_view text);

}  // namespace qeb::students

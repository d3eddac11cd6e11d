// Telling a student who cannot see the screen what it means: short plain
// texts that the console hands to the display together with the screen
// they speak of, when the program next waits for a key.
#pragma once

#include <string>
#include <string_view>

#include "screen/screen.h"

namespace qeb::screen {

// The text as it is said: the box and block characters left out, runs of
// blanks made one, no blank at either end.
std::string SpokenText(std::string_view text);
// Announces the spoken form of text, when anything of it is left.
void Announce(Screen& s, std::string_view text);
// Columns from to to of a screen row, spoken.
std::string SpokenRow(const Screen& s, int row, int from, int to);
// The rows of the work area that changed since the student last saw the
// screen, spoken and joined in order.
std::string NewWorkAreaText(const Screen& s);
// "75 percent" for a percentage: a screen reader says "%" in many ways.
std::string SpokenPercent(long long percent);

}  // namespace qeb::screen

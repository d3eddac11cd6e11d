/*
 * Turns screen text into what is said by dropping blanks and box characters, and collects the
 * work-area rows that changed since the student last saw the screen. SpokenText is the shared
 * filter behind Announce, SpokenRow and NewWorkAreaText. NewWorkAreaText compares the console
 * image with s.Seen() cell by cell over the inner columns and leaves out changed rows that hold no
 * letter, digit or character of 128 or above.
 */
#include "screen/announce.h"

#include <algorithm>

#include "screen/screen_primitives.h"

namespace qeb::screen {

namespace {

// The code page's box-drawing and block characters (176-223), and the
// blank, say nothing.
bool Silent(std::uint8_t ch) {
  // Every character in 176-223 counts as a blank, so borders drawn with them separate words like
  // spaces.
  return ch == ' ' || (ch >= 176 && ch <= 223);
}

// A rule such as "-----" has nothing to say.
bool SaysSomething(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto ch = static_cast<std::uint8_t>(c);
    // Any character from 128 up counts as something said, since the box characters have already
    // been dropped by SpokenText.
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch >= 128;
  });
}

bool RowChanged(const platform::ScreenImage& now, const platform::ScreenImage& seen, int row) {
  for (int column = kInnerLeft; column <= kInnerRight; ++column)
    if (now.At(column, row).ch != seen.At(column, row).ch) return true;
  return false;
}

}  // namespace

std::string SpokenText(std::string_view text) {
  std::string spoken;
  bool gap = false;
  for (char c : text) {
    if (Silent(static_cast<std::uint8_t>(c))) {
      // A gap is remembered only after something has been kept, so leading blanks vanish and
      // trailing ones add nothing: "  A   B  " becomes "A B".
      gap = !spoken.empty();
      continue;
    }
    if (gap) spoken += ' ';
    gap = false;
    spoken += c;
  }
  return spoken;
}

void Announce(Screen& s, std::string_view text) {
  s.con.Announce(SpokenText(text));
}

std::string SpokenRow(const Screen& s, int row, int from, int to) {
  const platform::ScreenImage& image = s.con.Image();
  std::string text;
  // The columns are clamped to 1 through kScreenColumns, so a range past either edge reads only
  // real cells.
  for (int column = std::max(from, 1); column <= std::min(to, platform::kScreenColumns); ++column)
    text += static_cast<char>(image.At(column, row).ch);
  return SpokenText(text);
}

std::string NewWorkAreaText(const Screen& s) {
  const platform::ScreenImage& now = s.con.Image();
  std::string text;
  for (int row = kWorkTop; row <= kWorkBottom; ++row) {
    if (!RowChanged(now, s.Seen(), row)) continue;
    const std::string line = SpokenRow(s, row, kInnerLeft, kInnerRight);
    if (!SaysSomething(line)) continue;
    if (!text.empty()) text += ' ';
    text += line;
  }
  return text;
}

std::string SpokenPercent(long long percent) {
  return std::to_string(percent) + " percent";
}

}  // namespace qeb::screen

#include "screen/screen_primitives.h"

#include <algorithm>

#include "platform/keyboard.h"
#include "platform/letter_case.h"
#include "screen/announce.h"

namespace qeb::screen {

namespace {

constexpr int kLightGrey = 7;
constexpr int kBlack = 0;
constexpr int kBlue = 1;

bool Allows(std::string_view allowed, std::uint8_t key) {
  return allowed.find(static_cast<char>(key)) != std::string_view::npos;
}

// The menu engine's direction for the second code of an extended key ('c'
// for a click), or a blank for keys it has no use for. Besides the arrows and Ctrl+arrows the
// Alt+arrow codes of enhanced keyboards count too.
std::uint8_t MenuDirection(std::uint8_t code) {
  switch (code) {
    case 0x48:
    case 0xA0:
    case 0xAF: return 'u';
    case 0x50:
    case 0xA4:
    case 0xB7: return 'd';
    case 0x4D:
    case 0x74:
    case 0xB4: return 'r';
    case 0x4B:
    case 0x73:
    case 0xB2: return 'l';
    case platform::ext::kClick: return 'c';
    default: return ' ';
  }
}

// A one-key question as it is said: what is new in the work area, the
// question written left of the field, and the answer RETURN takes.
void AnnounceKeyQuestion(Screen& s, std::uint8_t defaultKey, int x, int y) {
  s.con.Announce(NewWorkAreaText(s));
  const int fieldColumn = s.con.WindowLeft() + x - 1;
  const int row = s.con.WindowTop() + y - 1;
  Announce(s, SpokenRow(s, row, kInnerLeft, fieldColumn - 1) + ", default " +
                  std::string(1, static_cast<char>(defaultKey)));
}

}  // namespace

void FullScreen(Screen& s) {
  s.con.Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
}

void WorkWindow(Screen& s) {
  s.con.Window(kInnerLeft, kWorkTop, kInnerRight, kWorkBottom);
}

void ClearWorkArea(Screen& s) {
  WorkWindow(s);
  s.con.ClrScr();
  s.con.Window(kInnerLeft, kStatusRow, kInnerRight, kStatusRow);
  s.con.ClrScr();
  FullScreen(s);
}

void ClearArea(Screen& s, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  if (y1 == y2) {
    s.con.GotoXY(x1, y1);
    if (x2 >= x1) s.con.Write(std::string(static_cast<std::size_t>(x2 - x1 + 1), ' '));
  } else if (x1 == x2) {
    for (int y = y1; y <= y2; ++y) {
      s.con.GotoXY(x1, y);
      s.con.Write(' ');
    }
  } else {
    s.con.Window(x1, y1, x2, y2);
    s.con.ClrScr();
    FullScreen(s);
  }
}

void SetNormalColours(Screen& s) {
  s.con.TextColor(kLightGrey);
  s.con.TextBackground(kBlue);
}

// The same values as the normal scheme, kept apart so that prompts can be
// recoloured on their own.
void SetPromptColours(Screen& s) {
  s.con.TextColor(kLightGrey);
  s.con.TextBackground(kBlue);
}

void SetHighlightColours(Screen& s) {
  s.con.TextColor(kBlack);
  s.con.TextBackground(kLightGrey);
}

void SetExitColours(Screen& s) {
  s.con.TextColor(kLightGrey);
  s.con.TextBackground(kBlack);
}

void ClearInnerRow(Screen& s, int row) {
  const auto y = static_cast<std::int16_t>(row);
  ClearArea(s, kInnerLeft, y, kInnerRight, y);
}

void ClearStatusLine(Screen& s) {
  ClearInnerRow(s, kStatusRow);
}

void WriteAt(Screen& s, int column, int row, std::string_view text) {
  s.con.GotoXY(column, row);
  s.con.Write(text);
}

void ShowBusyMessage(Screen& s, common::BusyIndicator& busy, std::string_view message) {
  WriteAt(s, 3, kStatusRow, message);
  common::SetBusyPosition(busy, static_cast<std::int16_t>(s.con.WhereX()),
                          static_cast<std::int16_t>(s.con.WhereY()));
}

void WriteCentred(Screen& s, int row, std::string_view text) {
  const int column = std::max<int>(kInnerLeft, 40 - static_cast<int>(text.size()) / 2);
  const std::size_t room = static_cast<std::size_t>(kInnerRight - column + 1);
  WriteAt(s, column, row, text.substr(0, room));
}

void FlushKeyboard(Screen& s) {
  while (s.KeyPressed()) s.LastKey = s.ReadKey();
  s.LastKey = ' ';
}

void ChooseKey(Screen& s, std::uint8_t defaultKey, int x, int y, std::string_view allowed) {
  // The caller's set may be a view into something the prompt outlives.
  const std::string accepted(allowed);
  FlushKeyboard(s);
  std::uint8_t next = ' ';
  s.LastKey = defaultKey;
  s.con.GotoXY(x, y);
  s.con.Write(static_cast<char>(s.LastKey));
  s.con.Write(static_cast<char>(kBackStep));
  AnnounceKeyQuestion(s, defaultKey, x, y);
  for (;;) {
    const bool taken = Allows(accepted, next);  // an answer the student typed
    if (taken) s.LastKey = next;
    while (!Allows(accepted, s.LastKey)) s.LastKey = platform::UpperLetter(s.ReadKey());
    if (s.LastKey != platform::kEsc) {
      // Shows the current answer again where the cursor rests.
      s.con.Write(static_cast<char>(s.LastKey));
      s.con.Write(static_cast<char>(kBackStep));
      if (taken) s.con.Announce(std::string(1, static_cast<char>(s.LastKey)));
      next = platform::UpperLetter(s.ReadKey());
    }
    if (s.LastKey == platform::kEsc || next == platform::kReturn) return;
  }
}

void ReadMenuKey(Screen& s, std::uint8_t& key, bool& extended) {
  s.con.GotoXY(1, 1);  // out of the way of the menu
  extended = false;
  key = platform::UpperLetter(s.ReadKey());
  if (key == 0 && s.KeyPressed()) {
    key = MenuDirection(s.ReadKey());
    extended = true;
  }
}

std::uint8_t WaitAnyKey(Screen& s, std::string_view message) {
  SetPromptColours(s);
  WriteAt(s, 3, kStatusRow, message);
  s.con.Write(kPressAnyKey);
  // The page to be read before the key: what is new on it, and the line.
  s.con.Announce(NewWorkAreaText(s));
  s.con.Announce(SpokenRow(s, kStatusRow, kInnerLeft, kInnerRight));
  std::uint8_t key = s.ReadKey();
  if (key == 0) key = s.ReadKey();
  SetNormalColours(s);
  ClearInnerRow(s, kStatusRow);
  return key;
}

std::string RepeatChar(char ch, int count) {
  if (count <= 0) return {};
  return std::string(std::min<std::size_t>(static_cast<std::size_t>(count), kTextCapacity), ch);
}

std::string UpperCase(std::string_view text) {
  return platform::UpperLetters(CutText(std::string(text)));
}

std::string TrimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return CutText(std::string(text.substr(0, end)));
}

std::string CutText(std::string text) {
  if (text.size() > kTextCapacity) text.resize(kTextCapacity);
  return text;
}

}  // namespace qeb::screen

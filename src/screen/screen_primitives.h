// The fixed windows, colour schemes, key prompts and small text operations
// that every screen of the program is built from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/busy_indicator.h"
#include "screen/screen.h"

namespace qeb::screen {

// Ordinary texts hold at most 81 characters; longer results are cut.
inline constexpr std::size_t kTextCapacity = 81;

inline constexpr std::string_view kProgramTitle = "Velmor QEB Assessment Test, Ver. 2.1";
inline constexpr std::string_view kPressAnyKey = "Press any key to continue ...";

// Screen layout inside the frame.
inline constexpr int kTitleRow = 2;
inline constexpr int kWorkTop = 4;
inline constexpr int kWorkBottom = 21;
inline constexpr int kStatusRow = 23;
inline constexpr int kInnerLeft = 2;
inline constexpr int kInnerRight = 79;

inline constexpr std::uint8_t kBell = 7;
inline constexpr std::uint8_t kBackStep = 8;
inline constexpr std::uint8_t kRuleChar = 196;

// Windows and clearing. Every operation that changes the window leaves the
// full screen current.
void FullScreen(Screen& s);
void WorkWindow(Screen& s);
void ClearWorkArea(Screen& s);
// Blanks a row part, a column part, or a rectangle (coordinates of the
// current window, which callers keep at the full screen).
void ClearArea(Screen& s, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// Blanks one row inside the frame (the status line, a notice row).
void ClearInnerRow(Screen& s, int row);
void ClearStatusLine(Screen& s);

// Colour schemes.
void SetNormalColours(Screen& s);
void SetPromptColours(Screen& s);
void SetHighlightColours(Screen& s);
void SetExitColours(Screen& s);

// Moves to (column, row) of the current window and writes text there.
void WriteAt(Screen& s, int column, int row, std::string_view text);
// A "Please wait" message on the status line with the busy indicator
// running right behind it.
void ShowBusyMessage(Screen& s, common::BusyIndicator& busy, std::string_view message);
// Writes text centred on the screen's middle column, kept inside the frame
// however long it is.
void WriteCentred(Screen& s, int row, std::string_view text);

// Keyboard.
void FlushKeyboard(Screen& s);
// A one-key answer field at (x, y); the answer ends up in s.LastKey.
// allowed lists the accepted keys (capitals, ESC as 27).
void ChooseKey(Screen& s, std::uint8_t defaultKey, int x, int y, std::string_view allowed);
// One keystroke for the menu engine: arrows become 'u', 'd', 'l', 'r' with
// extended set, a click or tap 'c' (where: Screen::LastClick); other
// extended keys give a blank; plain keys are upper-cased.
void ReadMenuKey(Screen& s, std::uint8_t& key, bool& extended);
// message (none by default), then "Press any key to continue ...", from
// column 3 of the status line in the prompt colours; one key read (an
// extended key counts as one press) and the status line cleared again.
// Returns the key (the second code of an extended key); LastKey is left
// alone.
std::uint8_t WaitAnyKey(Screen& s, std::string_view message = {});

// Text operations.
std::string RepeatChar(char ch, int count);
// The text cut to the ordinary capacity, with a-z in capitals.
std::string UpperCase(std::string_view text);
std::string TrimRight(std::string_view text);
// Cuts a text to the ordinary capacity.
std::string CutText(std::string text);

}  // namespace qeb::screen

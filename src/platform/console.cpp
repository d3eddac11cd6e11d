/*
 * Keeps an off-screen image of the whole screen that every output call edits through Put, which
 * moves the window-relative cursor, wraps and scrolls. Each public call that changes the image
 * ends with one Touch, so an attached display hears of it once per call. Announcements collect in
 * a string until PresentAndAnnounce hands them over after presenting the image.
 */
#include "platform/console.h"

namespace qeb::platform {

namespace {
constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackStep = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
}  // namespace

Console::Console(Display* display) : display_(display) {}

void Console::Window(int x1, int y1, int x2, int y2) {
  // A window of 1,1 to 80,25 is the whole screen; 0,1 to 10,5 or 10,1 to 5,5 is refused, and the
  // old window and cursor stay.
  const bool possible =
      x1 >= 1 && y1 >= 1 && x1 <= x2 && y1 <= y2 && x2 <= kScreenColumns && y2 <= kScreenRows;
  if (!possible) return;
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  curX_ = 1;
  curY_ = 1;
  Touch();
}

void Console::ClrScr() {
  for (int row = y1_; row <= y2_; ++row) {
    for (int column = x1_; column <= x2_; ++column) image_.At(column, row) = Cell{' ', attr_};
  }
  curX_ = 1;
  curY_ = 1;
  Touch();
}

void Console::ClrEol() {
  // Window coordinates become screen coordinates by adding the window's corner less one: in a
  // window from column 11, cursor column 3 is screen column 13.
  const int row = y1_ + curY_ - 1;
  for (int column = x1_ + curX_ - 1; column <= x2_; ++column) image_.At(column, row) = Cell{' ', attr_};
  Touch();
}

void Console::GotoXY(int x, int y) {
  // The limits are the window's width and height, so in a 20-column window GotoXY(21, 1) does
  // nothing.
  if (x < 1 || y < 1 || x > x2_ - x1_ + 1 || y > y2_ - y1_ + 1) return;
  curX_ = x;
  curY_ = y;
  Touch();
}

// As in the old runtime: a foreground colour replaces the low nibble and
// the blink bit, which it sets only for colours above 15 (colour + 128
// blinks); the background call keeps the blink bit.
void Console::TextColor(int foreground) {
  // e.g. TextColor(142): the high nibble is set, so the colour becomes 0x0E with 0x80, and attr_
  // keeps only its background bits 0x70 beside it.
  std::uint8_t colour = static_cast<std::uint8_t>(foreground);
  if ((colour & 0xF0) != 0) colour = static_cast<std::uint8_t>((colour & 0x0F) | 0x80);
  attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | colour);
}

void Console::TextBackground(int background) {
  // Only three bits of the background are used, so 9 acts as 1; the mask 0x8F keeps the blink bit
  // and the foreground.
  attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((background & 0x07) << 4));
}

void Console::Write(char ch) {
  Put(static_cast<std::uint8_t>(ch));
  Touch();
}

void Console::Write(std::string_view text) {
  // Put never notifies the display, so a whole string reaches it as one change.
  for (char ch : text) Put(static_cast<std::uint8_t>(ch));
  Touch();
}

void Console::WriteLn(std::string_view text) {
  for (char ch : text) Put(static_cast<std::uint8_t>(ch));
  Put(kCarriageReturn);
  Put(kLineFeed);
  Touch();
}

const ScreenImage& Console::Image() const {
  // image_ is mutable so that this const getter can store the cursor in screen coordinates before
  // handing the image out.
  image_.cursorColumn = x1_ + curX_ - 1;
  image_.cursorRow = y1_ + curY_ - 1;
  return image_;
}

void Console::Present() {
  if (display_ != nullptr) display_->Present(Image());
}

void Console::Announce(std::string_view text) {
  if (text.empty()) return;
  if (!announced_.empty()) {
    // e.g. "Ready" then "Press a key" become "Ready. Press a key"; text already ending in
    // punctuation gets only the space.
    if (std::string_view(".?!:;").find(announced_.back()) == std::string_view::npos) announced_ += '.';
    announced_ += ' ';
  }
  announced_ += text;
}

void Console::PresentAndAnnounce() {
  Present();
  if (announced_.empty()) return;
  if (display_ != nullptr) display_->Announce(announced_);
  announced_.clear();
}

void Console::Put(std::uint8_t ch) {
  switch (ch) {
    case kBell:
      ++bells_;
      if (display_ != nullptr) display_->Bell();
      return;
    case kBackStep:
      if (curX_ > 1) --curX_;
      return;
    case kCarriageReturn: curX_ = 1; return;
    case kLineFeed: NewLine(); return;
    default: break;
  }
  image_.At(x1_ + curX_ - 1, y1_ + curY_ - 1) = Cell{ch, attr_};
  // Writing into the window's last column wraps at once, scrolling when the cursor is already on
  // the bottom row.
  if (x1_ + curX_ - 1 < x2_) {
    ++curX_;
  } else {
    curX_ = 1;
    NewLine();
  }
}

// A line feed keeps the column, as the old runtime's did.
void Console::NewLine() {
  if (y1_ + curY_ - 1 < y2_) {
    ++curY_;
  } else {
    Scroll();
  }
}

void Console::Scroll() {
  // Each row takes the one below it and the top row is lost; the cursor row is unchanged, so the
  // cursor stays on the blank bottom line.
  for (int row = y1_; row < y2_; ++row) {
    for (int column = x1_; column <= x2_; ++column) image_.At(column, row) = image_.At(column, row + 1);
  }
  for (int column = x1_; column <= x2_; ++column) image_.At(column, y2_) = Cell{' ', attr_};
}

void Console::ShowCursor(bool shown) {
  if (image_.cursorShown == shown) return;
  image_.cursorShown = shown;
  Touch();
}

void Console::Touch() {
  if (display_ != nullptr) display_->Changed(Image());
}

}  // namespace qeb::platform

// The PC's colour text screen: 80 x 25 cells, each a code page 437
// character and a colour attribute (foreground in the low nibble,
// background in the high one). Output goes to a current window; the cursor
// is relative to the window's top-left corner, positions outside it are
// ignored, writing wraps at the window's right edge and scrolls the window
// at its bottom. Character 7 rings the bell, 8 steps back, 10 and 13 move
// the cursor; every other byte is shown as its glyph.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qeb::platform {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// What the screen shows: every cell, and where the cursor stands (screen
// coordinates from 1).
struct ScreenImage {
  std::array<Cell, kScreenColumns * kScreenRows> cells{};
  int cursorColumn = 1;
  int cursorRow = 1;
  // The cursor shows only where the program takes typed text.
  bool cursorShown = false;
  const Cell& At(int column, int row) const { return cells[(row - 1) * kScreenColumns + (column - 1)]; }
  Cell& At(int column, int row) { return cells[(row - 1) * kScreenColumns + (column - 1)]; }
};

// A display adapter shows the console on some device.
class Display {
 public:
  virtual ~Display() = default;
  // Bring the device up to date with the image (only changed cells need go).
  virtual void Present(const ScreenImage& image) = 0;
  // The image changed; an adapter may present now or later.
  virtual void Changed(const ScreenImage&) {}
  virtual void Bell() {}
  // What the screen just presented means, in plain words (code page 437),
  // for a reader that cannot see it.
  virtual void Announce(std::string_view) {}
};

class Console {
 public:
  explicit Console(Display* display = nullptr);

  void SetDisplay(Display* display) { display_ = display; }

  // Sets the current window in screen coordinates; an impossible window is
  // ignored. The cursor goes to the window's top-left corner.
  void Window(int x1, int y1, int x2, int y2);
  int WindowLeft() const { return x1_; }
  int WindowTop() const { return y1_; }
  int WindowRight() const { return x2_; }
  int WindowBottom() const { return y2_; }

  void ClrScr();              // blanks in the current colours, cursor to (1, 1)
  void ClrEol();              // from the cursor to the window's right edge
  void GotoXY(int x, int y);  // relative to the window; outside: ignored
  int WhereX() const { return curX_; }
  int WhereY() const { return curY_; }

  void TextColor(int foreground);       // 0-15; above 15: blinking
  void TextBackground(int background);  // 0-7
  void SetAttr(std::uint8_t attr) { attr_ = attr; }
  std::uint8_t Attr() const { return attr_; }

  void Write(char ch);
  void Write(std::string_view text);
  void WriteLn(std::string_view text = {});

  // Shows or hides the cursor (hidden until shown).
  void ShowCursor(bool shown);

  // Says in plain words what the screen means (code page 437 text). What
  // is said before the program next waits for a key goes to the display
  // then, as one announcement of the screen it speaks of, each piece ending
  // as a sentence.
  void Announce(std::string_view text);

  int BellCount() const { return bells_; }
  const ScreenImage& Image() const;  // the cursor in screen coordinates
  void Present();                    // shows the image on the display
  // Shows the image, then hands the display what was announced since the
  // last time: when the program waits for a key, and at the run's end.
  void PresentAndAnnounce();
  // Forgets what was announced of a screen the student typed past without
  // waiting on it.
  void DiscardAnnouncements() { announced_.clear(); }

 private:
  void Put(std::uint8_t ch);
  void NewLine();
  void Scroll();
  void Touch();

  mutable ScreenImage image_;
  Display* display_;
  int x1_ = 1, y1_ = 1, x2_ = kScreenColumns, y2_ = kScreenRows;
  int curX_ = 1, curY_ = 1;
  std::uint8_t attr_ = 0x07;
  int bells_ = 0;
  std::string announced_;
};

}  // namespace qeb::platform

// The PC keyboard as the program reads it: one code per read; a key without
// a character (arrows, function keys, ...) gives 0 first and its extended
// code on the next read. A click or tap on the screen, where the terminal
// reports one, arrives the same way (0, ext::kClick); where it stood, the
// keyboard tells once that code has been read.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace qeb::platform {

// PC extended key codes (the second code after 0).
namespace ext {
inline constexpr std::uint8_t kF1 = 0x3B;  // F1-F10: 0x3B-0x44
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPgUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPgDn = 0x51;
inline constexpr std::uint8_t kIns = 0x52;
inline constexpr std::uint8_t kDel = 0x53;
inline constexpr std::uint8_t kCtrlLeft = 0x73;
inline constexpr std::uint8_t kCtrlRight = 0x74;
inline constexpr std::uint8_t kCtrlEnd = 0x75;
inline constexpr std::uint8_t kCtrlPgDn = 0x76;
inline constexpr std::uint8_t kCtrlHome = 0x77;
inline constexpr std::uint8_t kCtrlPgUp = 0x84;
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;
inline constexpr std::uint8_t kCtrlUp = 0x8D;
inline constexpr std::uint8_t kCtrlDown = 0x91;
// No PC key gives it: a letter typed on today's keyboards that code page 437
// lacks (ł, ő, ş, ...). It arrives as a key, so that the name field can say
// why the letter is not taken, where dropping it would go unnoticed.
inline constexpr std::uint8_t kLetterOutsideCodePage = 0xFF;
// No PC key gives it either: a click or tap of the (first) mouse button.
// Whatever takes no clicks ignores it as it ignores an unknown key.
inline constexpr std::uint8_t kClick = 0xFE;
}  // namespace ext

// A cell of the 80 x 25 screen, columns and rows from 1; 0 for none.
struct ScreenPoint {
  int column = 0;
  int row = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// Where the clicks waiting among a keyboard's codes stood, in order, and
// where the one read last stood. The keyboard adds a place as it queues a
// click's codes and passes every code it hands out to Read.
class ClickPlaces {
 public:
  void Add(ScreenPoint place) { waiting_.push_back(place); }
  void Read(std::uint8_t code);
  ScreenPoint Last() const { return last_; }

 private:
  std::deque<ScreenPoint> waiting_;
  ScreenPoint last_;
  bool afterZero_ = false;  // the code before was the 0 of a two-code key
};

inline constexpr std::uint8_t kEsc = 27;
inline constexpr std::uint8_t kReturn = 13;
inline constexpr std::uint8_t kBackspace = 8;

// The codes a typed character gives: its code page byte; 0 and
// ext::kLetterOutsideCodePage for a letter the code page lacks; none for
// anything else outside the code page.
std::vector<std::uint8_t> CodesOfTypedCharacter(char32_t cp);

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when a code is waiting (also the second half of an extended key).
  virtual bool KeyPressed() = 0;
  // Waits for and returns the next code.
  virtual std::uint8_t ReadKey() = 0;
  // Where the click stood whose ext::kClick was read last; {} when none
  // was (a keyboard that gives no clicks).
  virtual ScreenPoint LastClick() const { return {}; }
};

}  // namespace qeb::platform

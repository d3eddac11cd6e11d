// The screen and keyboard as every subsystem uses them, and the global LastKey.
#pragma once

#include <cstdint>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace qeb::screen {

struct Screen {
  Screen(platform::Console& console, platform::Keyboard& keyboard) : con(console), keys_(keyboard) {}

  // Reading the keyboard first brings the display up to date. When no key
  // is waiting the student sees this screen: the display hears what it
  // means, and it is what the student last saw. A key typed ahead passes a
  // screen by, and what it would have said with it.
  std::uint8_t ReadKey() {
    if (keys_.KeyPressed()) {
      con.Present();
      con.DiscardAnnouncements();
    } else {
      con.PresentAndAnnounce();
      seen_ = con.Image();
    }
    return keys_.ReadKey();
  }
  bool KeyPressed() {
    con.Present();
    return keys_.KeyPressed();
  }
  // Where the click stood whose code ReadKey gave last.
  platform::ScreenPoint LastClick() const { return keys_.LastClick(); }

  platform::Console& con;
  // The last key that a prompt or a screen stored (ChooseKey's answer,
  // FlushKeyboard's blank, ...).
  std::uint8_t LastKey = ' ';

  // The screen as the program last waited for a key on it.
  const platform::ScreenImage& Seen() const { return seen_; }

 private:
  platform::Keyboard& keys_;  // read only through ReadKey and KeyPressed
  platform::ScreenImage seen_;
};

}  // namespace qeb::screen

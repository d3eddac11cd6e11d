// The screen and keyboard as every subsystem uses them, and the global LastKey.
#pragma once

#include <cstdint>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace qeb::screen {

struct Screen {
  Screen(platform::Console& console, platform::Keyboard& keyboard) : con(console), keys_(keyboard) {}

  // Reading the keyboard first brings the display up to date.
  std::uint8_t ReadKey() {
    con.Present();
    return keys_.ReadKey();
  }
  bool KeyPressed() {
    con.Present();
    return keys_.KeyPressed();
  }

  platform::Console& con;
  // The last key that a prompt or a screen stored (ChooseKey's answer,
  // FlushKeyboard's blank, ...).
  std::uint8_t LastKey = ' ';

 private:
  platform::Keyboard& keys_;  // read only through ReadKey and KeyPressed
};

}  // namespace qeb::screen

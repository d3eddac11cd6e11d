// The screen and keyboard as every subsystem uses them, and the global LastKey.
#pragma once

#include <cstdint>

#include "platform/console.h"
#include "platform/machine.h"

namespace qeb::screen {

struct Screen {
  explicit Screen(platform::Machine& machine) : m(machine), con(machine.console) {}
  platform::Machine& m;
  platform::Console& con;
  // The last key that a prompt or a screen stored (ChooseKey's answer,
  // FlushKeyboard's blank, ...).
  std::uint8_t LastKey = ' ';
};

}  // namespace qeb::screen

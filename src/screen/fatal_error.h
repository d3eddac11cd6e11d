// The framed report that ends the program when the data would exceed one of
// the menus' fixed capacities.
#pragma once

#include <cstdint>

#include "common/services.h"
#include "screen/screen.h"

namespace qeb::screen {

enum FatalErrorCode : std::int16_t {
  kTooManyCourseMenus = 1,  // the tests need a fourth course menu
  kTooManyMenuItems = 2,    // an item is inserted into a full menu
};

// Clears the screen, writes the report, closes the debug log when it is
// open and ends the program with exit code 0 (throws platform::ProgramExit).
[[noreturn]] void FatalError(Screen& s, common::Services& services, std::int16_t code);

}  // namespace qeb::screen

// A single character cell behind a "Please wait" or "Loading" message that
// flips between two shades while data is loaded.
#pragma once

#include <cstdint>

#include "platform/console.h"

namespace qeb::common {

struct BusyIndicator {
  std::int16_t BusyColumn = 0;  // 0: not set
  std::int16_t BusyRow = 0;
  int BusyPhase = 1;  // index into BusyChars of the next tick
};

inline constexpr std::uint8_t kBusyChars[2] = {176, 178};  // light and dark shade

void SetBusyPosition(BusyIndicator& busy, std::int16_t column, std::int16_t row);
// Writes the next shade at the set position (in the current window and
// colours) and flips the phase; does nothing while no position is set.
void BusyTick(BusyIndicator& busy, platform::Console& console);

}  // namespace qeb::common

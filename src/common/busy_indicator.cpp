/*
 * Keeps the busy indicator's cell position and, on each tick, draws one of two shades there,
 * alternating them.
 */
#include "common/busy_indicator.h"

namespace qeb::common {

void SetBusyPosition(BusyIndicator& busy, std::int16_t column, std::int16_t row) {
  busy.BusyColumn = column;
  busy.BusyRow = row;
}

void BusyTick(BusyIndicator& busy, platform::Console& console) {
  if (busy.BusyRow <= 0 || busy.BusyColumn <= 0) return;
  console.GotoXY(busy.BusyColumn, busy.BusyRow);
  console.Write(static_cast<char>(kBusyChars[busy.BusyPhase]));
  // The phase runs 1, 0, 1, …, so the first tick draws the dark shade.
  busy.BusyPhase = 1 - busy.BusyPhase;
}

}  // namespace qeb::common

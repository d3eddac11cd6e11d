// The prescriptions of the test and section last chosen, on the screen or
// on an open printout.
#pragma once

#include <string_view>

#include "results/printout.h"
#include "results/results_state.h"
#include "screen/screen.h"

namespace qeb::results {

inline constexpr std::string_view kPrescriptionsNotAvailable = "Prescriptions are not available.  ";

enum class PrescriptionTarget { kScreen, kPrinter };

// Writes the prescriptions to the screen, or to printout (open) for
// kPrinter. For now every section is without prescriptions: the status line
// says so on the screen, whichever the target, and the key pressed ends up
// in LastKey.
void ShowPrescriptions(screen::Screen& s, const ResultsState& r, PrescriptionTarget where,
                       Printout* printout);

}  // namespace qeb::results

#include "results/prescriptions.h"

#include "results/status_pause.h"

namespace qeb::results {

void ShowPrescriptions(screen::Screen& s, [[maybe_unused]] const ResultsState& r,
                       [[maybe_unused]] PrescriptionTarget where, [[maybe_unused]] Printout* printout) {
  StatusPause(s, kPrescriptionsNotAvailable, true);
}

}  // namespace qeb::results

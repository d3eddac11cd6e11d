// What the results and prescriptions keep for the run: the prescription
// codes, and the test and section last chosen.
#pragma once

#include <cstdint>
#include <string>

#include "results/prescription_codes.h"

namespace qeb::results {

struct ResultsState {
  PrescriptionCodes Codes;
  std::string CurrentTestTitle;
  std::int16_t LastSectionChoice = 0;
};

}  // namespace qeb::results

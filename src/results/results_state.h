// What the results and prescriptions keep for the run: the prescription
// codes, the section menu with the test and section last chosen, and the
// bar under test results and section reports.
#pragma once

#include <cstdint>
#include <string>

#include "results/prescription_codes.h"
#include "screen/menu_record.h"

namespace qeb::results {

struct ResultsState {
  PrescriptionCodes Codes;
  screen::MenuRecord SectionMenu;
  std::string CurrentTestTitle;
  std::int16_t LastSectionChoice = 0;
  screen::MenuRecord ResultsBar;
};

}  // namespace qeb::results

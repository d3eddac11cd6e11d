// The section report: the student's earlier tests of the chosen section.
#pragma once

#include "common/line_list.h"
#include "results/results_state.h"
#include "screen/screen.h"

namespace qeb::results {

// Shows the report of the section whose key node is sectionNode. For now
// there is no report yet and it returns at once, so that the section menu
// comes again.
void SectionReport(screen::Screen& s, ResultsState& r, const common::LineNode& sectionNode);

}  // namespace qeb::results

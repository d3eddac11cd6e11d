#include "results/section_report.h"

namespace qeb::results {

void SectionReport([[maybe_unused]] screen::Screen& s, [[maybe_unused]] ResultsState& r,
                   [[maybe_unused]] const common::LineNode& sectionNode) {}

}  // namespace qeb::results

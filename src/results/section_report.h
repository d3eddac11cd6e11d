// The section report: the signed-on student's earlier tests of one section,
// a line each with the totals below, on the screen or on the printer, with
// the results bar to print it, see the prescriptions, quit or go back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/line_list.h"
#include "platform/file_system.h"
#include "results/results_state.h"
#include "screen/screen.h"
#include "students/student_state.h"

namespace qeb::results {

inline constexpr std::string_view kNoQuestionsAnswered = " No questions answered yet in this section.";
inline constexpr std::string_view kReportHeading = "Velmor Practice Testing System";
inline constexpr std::string_view kReportSubheading = "Section Results";
inline constexpr std::string_view kTotalsRule = "-----                -----";

// One report line: correct and answered in 5 positions each, the truncated
// percentage in 3.
std::string ReportLineText(std::int32_t correct, std::int32_t answered);

// Shows the report of sectionNode's section (its Text is the section key)
// and runs the results bar until " Section Menu " is chosen; " Quit " ends
// the run (common::ExitRequest).
void SectionReport(screen::Screen& s, platform::FileSystem& fs, students::StudentState& st,
                   ResultsState& results, const common::LineNode& sectionNode);

}  // namespace qeb::results

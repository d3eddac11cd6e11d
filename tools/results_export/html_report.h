// The class report: one self-contained HTML page (inline style and SVG
// charts, no script, nothing fetched from elsewhere) that shows which
// sections the class finds hard, each section's students with their latest
// and best percentages and the analysis of its questions, every student's
// latest percentage per section, and each student's part: the questions
// missed, counted, and the last tests. It stays readable, and light enough
// for a browser, for a class that has filled its files.
#pragma once

#include <string>
#include <vector>

#include "class_results.h"
#include "question_analysis.h"
#include "section_summary.h"

namespace qeb::results_export {

// The colours of the charts' bars.
inline constexpr const char* kLatestColour = "#1f6fb2";
inline constexpr const char* kBestColour = "#a0c8eb";
inline constexpr const char* kWeakColour = "#c0392b";      // class average below 50 %
inline constexpr const char* kMiddlingColour = "#e6a23c";  // 50 % to 74 %
inline constexpr const char* kStrongColour = "#2e9d5b";    // 75 % and above

// What the page says it is about: a printed report is read away from the
// directory it was made from.
struct ReportHeading {
  std::string course;  // the name of the course: its data directory's
  std::string where;   // the data directory, as a path
  std::string made;    // when the report was made, "2026-05-04 14:30"
};

// The overview: a bar per section the class has tested, as long as the
// class average of the students' latest percentages, the weakest first; a
// section whose average is none (or no finite number) has no bar.
std::string Overview(const ClassResults& results, const std::vector<SectionSummary>& summaries);

// analysis holds the sections analysed with attempts, and the questions of
// every section with saved tests.
std::string HtmlReport(const ClassResults& results, const ClassAnalysis& analysis, Attempts attempts,
                       const ReportHeading& heading);

}  // namespace qeb::results_export

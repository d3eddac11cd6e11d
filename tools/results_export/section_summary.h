// What the class has done in each section: who took it, how often, and how
// well, for the summary table and the class report.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <vector>

#include "class_results.h"

namespace qeb::results_export {

struct StudentInSection {
  std::size_t student = 0;  // index into ClassResults::students
  int tests = 0;
  std::optional<int> latest;  // percentage of the student's last test of the section
  std::optional<int> best;
};

struct SectionSummary {
  std::size_t section = 0;  // index into ClassResults::sections
  int tests = 0;
  std::vector<StudentInSection> students;  // those who took it, in student-file order
  // The mean score of the section's tests (answer_count.h), and the class
  // average of the students' latest percentages; none when there is none.
  std::optional<double> meanScore;
  std::optional<int> bestPercentage;
  std::optional<double> averageLatest;
};

// One summary per section, in the order of results.sections.
std::vector<SectionSummary> SummariseSections(const ClassResults& results);

// The summary as a text table, one row per section.
void WriteSummaryTable(std::ostream& out, const ClassResults& results);

}  // namespace qeb::results_export

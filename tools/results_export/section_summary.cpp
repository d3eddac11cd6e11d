/*
 * Gathers, from the class's saved tests, each section's takers, test count, best percentage, mean
 * score and the average of the students' latest percentages, then prints them as a text table.
 * SummariseSections makes one pass over the students and their tests; WriteSummaryTable turns each
 * summary into a row.
 */
#include "section_summary.h"

#include <algorithm>
#include <string>

#include "number_text.h"
#include "text_table.h"

namespace qeb::results_export {

namespace {

// Values that are none are skipped, so a mean of nothing is none rather than zero.
struct Mean {
  double sum = 0;
  int count = 0;
  void Add(std::optional<int> value) {
    if (!value) return;
    sum += *value;
    ++count;
  }
  std::optional<double> Value() const {
    return count > 0 ? std::optional<double>(sum / count) : std::nullopt;
  }
};

// None ranks below any percentage: Better(none, 40) is 40.
std::optional<int> Better(std::optional<int> a, std::optional<int> b) {
  if (!a) return b;
  if (!b) return a;
  return std::max(*a, *b);
}

std::string OneDecimal(std::optional<double> value) {
  return DecimalOf(value, 1).value_or("-");
}

std::string Whole(std::optional<int> value) {
  return value ? std::to_string(*value) : "-";
}

}  // namespace

std::vector<SectionSummary> SummariseSections(const ClassResults& results) {
  std::vector<SectionSummary> summaries(results.sections.size());
  std::vector<MeanScore> meanScores(results.sections.size());
  for (std::size_t s = 0; s < summaries.size(); ++s) summaries[s].section = s;
  for (std::size_t st = 0; st < results.students.size(); ++st) {
    for (const TestResult& test : results.students[st].tests) {
      // Each test's section must index results.sections.
      SectionSummary& summary = summaries[test.section];
      // Students are walked one at a time, so when the section's last entry is not this student,
      // this is the student's first test of it; each student appears once per section, in
      // student-file order.
      if (summary.students.empty() || summary.students.back().student != st)
        summary.students.push_back({st, 0, std::nullopt, std::nullopt});
      StudentInSection& student = summary.students.back();
      const std::optional<int> percentage = Percentage(test.count);
      ++student.tests;
      // The student's tests are taken in their saved order, so latest ends as the last one's
      // percentage, or none when it has none.
      student.latest = percentage;
      student.best = Better(student.best, percentage);
      ++summary.tests;
      summary.bestPercentage = Better(summary.bestPercentage, percentage);
      meanScores[test.section].Add(test.count);
    }
  }
  for (std::size_t s = 0; s < summaries.size(); ++s) {
    summaries[s].meanScore = meanScores[s].Value();
    Mean latest;
    // Students whose latest percentage is none do not count towards the average.
    for (const StudentInSection& student : summaries[s].students) latest.Add(student.latest);
    summaries[s].averageLatest = latest.Value();
  }
  return summaries;
}

void WriteSummaryTable(std::ostream& out, const ClassResults& results) {
  std::vector<std::vector<std::string>> rows = {
      {"Test", "Section", "Section key", "Students", "Tests", "Mean %", "Best %"}};
  for (const SectionSummary& s : SummariseSections(results)) {
    const Section& section = results.sections[s.section];
    // A section without a mean or best shows "-" in those columns.
    rows.push_back({section.testTitle, section.sectionTitle, section.key, std::to_string(s.students.size()),
                    std::to_string(s.tests), OneDecimal(s.meanScore), Whole(s.bestPercentage)});
  }
  // The counts and percentages are right-aligned.
  for (const std::string& line : TableLines(rows, {false, false, false, true, true, true, true}))
    out << line << '\n';
}

}  // namespace qeb::results_export

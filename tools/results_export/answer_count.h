// How a saved test is scored from its answer codes, the way the section
// report scores it: every code but a blank counts as answered (a skipped
// question too), the digits '1'..'9' and ':' (the correct code of choice J)
// count as correct.
#pragma once

#include <optional>

#include "students/response_walk.h"
#include "students/student_record.h"

namespace qeb::results_export {

// A test's counts: the program's own, summed over the test's records.
using AnswerCount = students::AnswerCounts;

// Adds the codes of one record of a test to count.
void AddAnswers(AnswerCount& count, const students::ResponseRecord& record);

// correct * 100 / answered, truncated (the percentage the student was
// shown); none when nothing was answered.
std::optional<int> Percentage(const AnswerCount& count);

// The test's score as saved: correct * 100 / answered, not cut to a whole
// percent; none when nothing was answered.
std::optional<double> Score(const AnswerCount& count);

// The mean score of tests: the one mean every output gives for a section's
// tests (summary, question analysis, class report), the mean of their
// scores as saved, written with one decimal. Tests with nothing answered
// have no score and are not counted.
struct MeanScore {
  double sum = 0;
  int tests = 0;  // the tests with a score
  void Add(const AnswerCount& count);
  std::optional<double> Value() const;
};

}  // namespace qeb::results_export

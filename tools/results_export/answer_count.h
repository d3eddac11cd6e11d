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

// correct * 100 / answered, truncated; none when nothing was answered.
std::optional<int> Percentage(const AnswerCount& count);

}  // namespace qeb::results_export

// The export: one row per saved test, students in student-file order and
// each student's tests in the order they were saved.
#pragma once

#include <ostream>

#include "class_results.h"

namespace qeb::results_export {

// CSV with a header row, CRLF line ends (RFC 4180), UTF-8.
void WriteCsv(std::ostream& out, const ClassResults& results);
// The same rows as a JSON array of objects; percentage null when the test
// has no answered question.
void WriteJson(std::ostream& out, const ClassResults& results);

}  // namespace qeb::results_export

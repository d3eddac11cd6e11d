// The part of the class report about one student, sized for a class that
// has filled its files: a chart of the percentages over time, a row per
// section taken (tests, latest and best percentage, and the questions
// missed, each counted), and the last tests with the questions each
// missed. Earlier tests are left to the export, which has every one.
#pragma once

#include <cstddef>
#include <string>

#include "class_results.h"
#include "question_analysis.h"

namespace qeb::results_export {

// How many of a student's tests are listed one by one, the latest ones.
inline constexpr std::size_t kTestsListed = 10;

// The part of student number student.
std::string StudentPart(const ClassResults& results, const ClassAnalysis& analysis, std::size_t student);

}  // namespace qeb::results_export

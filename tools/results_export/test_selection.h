// Which saved tests a command looks at: those saved within the days asked
// for, and for the question analysis each student's first, last or every
// test of a section.
#pragma once

#include <cstdint>
#include <optional>

#include "class_results.h"

namespace qeb::results_export {

// Keeps the tests saved at or after from and before until (seconds since
// 1970 UTC); with either bound, a test whose time is unknown goes too. The
// attempt numbers stay those of all the student's tests.
void KeepSavedWithin(ClassResults& results, std::optional<std::int64_t> from,
                     std::optional<std::int64_t> until);

enum class Attempts {
  kFirst,  // each student's first test of the section: later ones are coloured by practice
  kLast,
  kAll,
};

bool Selected(const TestResult& test, Attempts attempts);

}  // namespace qeb::results_export

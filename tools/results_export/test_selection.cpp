/*
 * Filters a class's saved tests. KeepSavedWithin drops tests outside a time window in place.
 * Selected then judges each remaining test by its attempt number or its last-attempt flag.
 */
#include "test_selection.h"

#include <algorithm>

namespace qeb::results_export {

void KeepSavedWithin(ClassResults& results, std::optional<std::int64_t> from,
                     std::optional<std::int64_t> until) {
  // With no bound every test stays, even one that has no details.
  if (!from && !until) return;
  for (StudentResults& student : results.students)
    std::erase_if(student.tests, [&](const TestResult& test) {
      if (!test.details) return true;
      return (from && test.details->Saved < *from) || (until && test.details->Saved >= *until);
    });
}

bool Selected(const TestResult& test, Attempts attempts) {
  switch (attempts) {
    case Attempts::kFirst: return test.attempt == 1;
    case Attempts::kLast: return test.lastAttempt;
    case Attempts::kAll: return true;
  }
  return true;
}

}  // namespace qeb::results_export

// Reading a student's saved tests back: the walk along the chain of
// response records, and what the answer codes of a record count for.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/record_file.h"
#include "students/student_record.h"

namespace qeb::students {

// Answered: every code that is not blank (a skipped question too).
// Correct: the codes of right answers, "1" to "9" and ":" (choice J).
struct AnswerCounts {
  int answered = 0;
  int correct = 0;
};
AnswerCounts CountAnswers(const ResponseRecord& record);
bool IsCorrectCode(std::uint8_t code);

// How a walk along a chain ended.
enum class ChainEnd {
  kComplete,     // at a record whose NextRecord is -1
  kPastTheFile,  // a link beyond the last record of the file
  kBadLink,      // a negative link other than -1
  kLoop,         // a link back to a record already read
};

// Reads the chain from first on and hands every record to visit, in chain
// order. A damaged chain ends the walk at its first bad link, after the
// records read so far; the walk never reads more records than the file
// holds.
ChainEnd WalkResponseChain(platform::RecordFile& file, std::int16_t first,
                           const std::function<void(std::int16_t recNo, const ResponseRecord&)>& visit);

}  // namespace qeb::students

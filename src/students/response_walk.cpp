#include "students/response_walk.h"

#include <vector>

#include "students/student_file.h"

namespace qeb::students {

bool IsCorrectCode(std::uint8_t code) {
  // A right answer is stored as its letter's code minus 16: "1" for A up to
  // ":" for J.
  return code >= '1' && code <= ':';
}

AnswerCounts CountAnswers(const ResponseRecord& record) {
  AnswerCounts counts;
  for (std::uint8_t code : record.Answers) {
    if (code == kNotAnswered) continue;
    ++counts.answered;
    if (IsCorrectCode(code)) ++counts.correct;
  }
  return counts;
}

ChainEnd WalkResponseChain(platform::RecordFile& file, std::int16_t first,
                           const std::function<void(std::int16_t recNo, const ResponseRecord&)>& visit) {
  const std::int32_t size = file.Size();
  std::vector<bool> seen(static_cast<std::size_t>(size), false);
  for (std::int16_t recNo = first; recNo != kNoRecord;) {
    if (recNo < 0) return ChainEnd::kBadLink;
    if (recNo >= size) return ChainEnd::kPastTheFile;
    if (seen[static_cast<std::size_t>(recNo)]) return ChainEnd::kLoop;
    seen[static_cast<std::size_t>(recNo)] = true;
    const ResponseRecord record = ReadResponseRecord(file, recNo);
    visit(recNo, record);
    recNo = record.NextRecord;
  }
  return ChainEnd::kComplete;
}

}  // namespace qeb::students

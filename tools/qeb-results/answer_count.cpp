#include "answer_count.h"

#include <cstdint>

namespace qeb::results {

namespace {

// A correct answer is stored as its choice letter minus 16: 'A' .. 'J'
// become '1' .. '9' and ':'.
bool IsCorrectCode(std::uint8_t code) {
  return code >= 'A' - 16 && code <= 'J' - 16;
}

}  // namespace

void AddAnswers(AnswerCount& count, const students::ResponseRecord& record) {
  for (const std::uint8_t code : record.Answers) {
    if (code == students::kNotAnswered) continue;
    ++count.answered;
    if (IsCorrectCode(code)) ++count.correct;
  }
}

std::optional<int> Percentage(const AnswerCount& count) {
  if (count.answered <= 0) return std::nullopt;
  return static_cast<int>(static_cast<long long>(count.correct) * 100 / count.answered);
}

}  // namespace qeb::results

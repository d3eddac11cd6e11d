#include "answer_count.h"

namespace qeb::results_export {

void AddAnswers(AnswerCount& count, const students::ResponseRecord& record) {
  const AnswerCount counts = students::CountAnswers(record);
  count.answered += counts.answered;
  count.correct += counts.correct;
}

std::optional<int> Percentage(const AnswerCount& count) {
  if (count.answered <= 0) return std::nullopt;
  return static_cast<int>(static_cast<long long>(count.correct) * 100 / count.answered);
}

}  // namespace qeb::results_export

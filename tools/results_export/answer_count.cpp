/*
 * Scores saved tests from their answer counts: as a truncated percentage, as an exact score, and
 * as a running mean over the tests that have a score.
 */
#include "answer_count.h"

namespace qeb::results_export {

void AddAnswers(AnswerCount& count, const students::ResponseRecord& record) {
  const AnswerCount counts = students::CountAnswers(record);
  count.answered += counts.answered;
  count.correct += counts.correct;
}

std::optional<int> Percentage(const AnswerCount& count) {
  if (count.answered <= 0) return std::nullopt;
  // Widened so that correct * 100 cannot overflow an int; 2 of 3 gives 66 here and 66.67 from
  // Score.
  return static_cast<int>(static_cast<long long>(count.correct) * 100 / count.answered);
}

std::optional<double> Score(const AnswerCount& count) {
  if (count.answered <= 0) return std::nullopt;
  return 100.0 * count.correct / count.answered;
}

void MeanScore::Add(const AnswerCount& count) {
  const std::optional<double> score = Score(count);
  if (!score) return;
  sum += *score;
  ++tests;
}

std::optional<double> MeanScore::Value() const {
  return tests > 0 ? std::optional<double>(sum / tests) : std::nullopt;
}

}  // namespace qeb::results_export

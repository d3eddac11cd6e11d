/*
 * Classifies the question lines in one pass, remembering the letter the next choice must start
 * with.
 */
#include "shared/question_shape.h"

namespace qeb::course {

std::vector<QuestionLineKind> ClassifyQuestionLines(const std::vector<std::string>& lines) {
  std::vector<QuestionLineKind> kinds;
  char next = 'A';
  bool inChoices = false;
  for (const std::string& line : lines) {
    if (line.size() < 3) {
      kinds.push_back(line.empty() ? QuestionLineKind::kEmpty : QuestionLineKind::kText);
    } else if (line[0] == next && line[1] == '.' && line[2] == ' ') {
      kinds.push_back(QuestionLineKind::kChoice);
      ++next;
      inChoices = true;
    } else {
      kinds.push_back(inChoices ? QuestionLineKind::kContinuation : QuestionLineKind::kText);
    }
  }
  return kinds;
}

}  // namespace qeb::course

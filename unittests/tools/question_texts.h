// The text of each line of a question as read, for comparing with a table.
#pragma once

#include <string>
#include <vector>

#include "shared/course_model.h"

namespace qeb::course {

inline std::vector<std::string> Texts(const Question& q) {
  std::vector<std::string> out;
  for (const QuestionLine& l : q.lines) out.push_back(l.text);
  return out;
}

}  // namespace qeb::course

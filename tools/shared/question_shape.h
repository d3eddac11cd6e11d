// How the program reads the lines of a question from line 4 on: short lines
// stand alone, "A. " (then "B. ", ...) starts the next choice, other lines
// are question text before the first choice and continue the latest choice
// after it.
#pragma once

#include <string>
#include <vector>

#include "shared/course_model.h"

namespace qeb::course {

// The kind the program gives each line; short lines come out as kEmpty
// when empty and as kText otherwise.
std::vector<QuestionLineKind> ClassifyQuestionLines(const std::vector<std::string>& lines);

}  // namespace qeb::course

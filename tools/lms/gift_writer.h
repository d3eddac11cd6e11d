// Writes questions in the GIFT format that learning-management systems
// import and that ReadGift reads back to the same items: the item key as the
// question's name, the lines as written by qeb-make ("\n" between them), the
// right choice with "=", the others with "~", the item's third line as the
// general feedback. True/false questions are written as {T} or {F}.
#pragma once

#include <string>
#include <vector>

#include "shared/course_model.h"

namespace qeb::course {

// category: the bank category the questions are filed under ("" for none).
std::string WriteGift(const std::vector<Question>& questions, const std::string& category);

}  // namespace qeb::course

// Questions in the GIFT format of learning-management systems:
//
//   // a comment line
//   $CATEGORY: $course$/top/Geography
//
//   ::title::[html]Question text {~wrong =right#feedback ~wrong ####general feedback}
//   Grant is {~buried =entombed ~living} in Grant's tomb.     (missing word)
//   The sun rises in the east.{T}                               (true/false)
//
// Questions are separated by empty lines. Multiple-choice questions with one
// right answer, missing-word and true/false questions are read; other kinds
// are skipped with a warning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared/course_model.h"
#include "shared/diagnostics.h"

namespace qeb::course {

// Reads the questions of one file, only those of category (and its
// subcategories) when it is not empty; problems go to diag with fileName:line.
std::vector<Question> ReadGift(std::string_view content, const std::string& fileName, Diagnostics& diag,
                               const std::string& category = "");

}  // namespace qeb::course

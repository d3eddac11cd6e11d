// Writes questions back in the Aiken format that ReadAiken reads, in UTF-8.
#pragma once

#include <string>
#include <vector>

#include "shared/course_model.h"

namespace qeb::course {

// Every question ends with its ANSWER and KEY lines (and NOTE when the item
// has a third line), followed by an empty line.
std::string WriteAiken(const std::vector<Question>& questions);

}  // namespace qeb::course

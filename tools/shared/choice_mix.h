// Mixing a question's choices at compile time, where a learning-management
// system would mix them each time it shows the question: the program shows
// choices in their stored order, and a bank exported from such a system
// often lists the right answer first. The order comes from the question's
// item key alone, so a rebuild writes the same bytes.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "shared/course_model.h"

namespace qeb::course {

// A permutation of 0 .. count - 1 drawn from key: the choice that goes to
// place i is order[i].
std::vector<std::size_t> ChoiceOrder(std::string_view key, std::size_t count);

// The question with its choices (each with its continuation lines) in the
// order key gives, lettered A, B, ... again, and its answer letter moved
// along. A question whose choices are not one block after its text is
// returned as it is.
Question MixChoices(const Question& question, std::string_view key);

}  // namespace qeb::course

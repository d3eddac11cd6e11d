// The random order of a test's questions. The questions are numbered in
// the order the section's item lists them; that number stays with each
// question whatever order the student sees, and answers are stored under it.
#pragma once

#include <cstdint>

#include "common/line_list.h"
#include "platform/clock.h"

namespace qeb::taking {

inline constexpr int kHeaderLines = 3;

// Numbers the nodes after the three header nodes 1, 2, 3, ... and puts
// them behind the header in random order: seeded from the clock, each draw
// takes one of the questions left (draw j: the j-th left, counted from 0,
// in item order) and puts it in front of those placed before. count becomes
// the number of questions when there is at least one.
void ShuffleQuestions(common::LineList& questions, std::int16_t& count, platform::Clock& clock,
                      platform::Random& random);

}  // namespace qeb::taking

// The menus test taking keeps for the run: the course menus of the test list
// and the answer menu of the question on the screen.
#pragma once

#include "screen/menu_record.h"

namespace qeb::taking {

struct TakingState {
  screen::CourseMenuSet CourseMenus;
  screen::MenuRecord AnswerMenu;
};

}  // namespace qeb::taking

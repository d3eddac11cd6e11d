// What a student's visit to the test list works with: the screen, the disk,
// the clock and the random draws (for the order of the questions), the
// shared services, the item database, the signed-on student, the results'
// state and the test-taking menus. The program lends its parts; nothing is
// owned here.
#pragma once

#include "common/services.h"
#include "itemdb/item_db.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "results/results_state.h"
#include "screen/screen.h"
#include "students/student_state.h"
#include "taking/taking_state.h"

namespace qeb::taking {

struct TestSession {
  screen::Screen& screen;
  platform::FileSystem& files;
  platform::Clock& clock;
  platform::Random& random;
  common::Services& services;
  itemdb::ItemDb& db;
  students::StudentState& students;
  results::ResultsState& results;
  TakingState& taking;
};

}  // namespace qeb::taking

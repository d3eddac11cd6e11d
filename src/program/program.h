// One run of the program: the machine it runs on and every piece of state
// that the subsystems share. A test creates one around a headless machine.
#pragma once

#include <optional>
#include <string>

#include "common/services.h"
#include "itemdb/item_db.h"
#include "platform/machine.h"
#include "results/results_state.h"
#include "screen/screen.h"
#include "storage/data_directory.h"
#include "students/student_state.h"
#include "taking/taking_state.h"
#include "taking/test_session.h"

namespace qeb {

struct Qeb {
  explicit Qeb(platform::Machine& machine)
      : m(machine), screen(machine.console, *machine.keyboard), db(machine.files, services.Nodes) {
    students.Account = machine.account;
  }
  Qeb(const Qeb&) = delete;
  Qeb& operator=(const Qeb&) = delete;

  // The parts a visit to the test list works with.
  taking::TestSession Session() {
    return {screen, m.files, *m.clock, *m.random, services, db, students, results, taking};
  }

  platform::Machine& m;
  screen::Screen screen;
  common::Services services;
  std::string StartDirectory;  // host path current at start
  // The data directory, shared with the other programs that use it; open
  // from the start of the database on.
  std::optional<storage::DataDirectory> directory;
  itemdb::ItemDb db;
  students::StudentState students;
  results::ResultsState results;
  taking::TakingState taking;
};

}  // namespace qeb

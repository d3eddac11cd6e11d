// One run's state (Qeb) on a headless machine over a scratch data
// directory, with the item database and the student file open as after
// startup, for tests that drive single screens rather than a whole run.
#pragma once

#include <string>
#include <string_view>

#include "common/busy_indicator.h"
#include "itemdb/item_db_open.h"
#include "platform/headless.h"
#include "program/program.h"
#include "screen/screen_primitives.h"
#include "students/student_file.h"
#include "support/bank_builder.h"
#include "support/scratch_dir.h"

namespace qeb::support {

struct QebRig {
  // Writes the data set (a one-word table when it names no words).
  explicit QebRig(DataSetPlan plan) {
    if (plan.words.empty()) plan.words = {"TEST"};
    WriteDataSet(dir.path(), plan);
  }
  // Opens what startup opens, in its order.
  void Open() {
    q.StartDirectory = dir.path();
    itemdb::OpenItemDb(q.db);
    q.db.busyTick = [this] { common::BusyTick(q.services.Busy, q.m.console); };
    students::OpenStudentFile(q.m.files, q.students);
    screen::SetNormalColours(q.screen);
    q.m.console.ClrScr();  // the program's blue screen
  }
  void Type(std::string_view script) { pc.keys.Type(script); }
  const platform::ScreenImage& Image() const { return pc.machine.console.Image(); }
  std::string Row(int row) const { return platform::ScreenRow(Image(), row); }
  const platform::ScreenImage& Snap(const std::string& name) const { return pc.keys.snapshots.at(name); }

  ScratchDir dir;
  platform::HeadlessMachine pc{dir.path()};
  Qeb q{pc.machine};
};

}  // namespace qeb::support

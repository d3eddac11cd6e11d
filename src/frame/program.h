// One run of the program: the machine it runs on and every piece of state
// that the Parts share. A test creates one around a headless machine.
#pragma once

#include "frame/frame_state.h"
#include "itemdb/item_db.h"
#include "platform/machine.h"
#include "results/results_state.h"
#include "screen/menu_record.h"
#include "screen/screen.h"
#include "students/student_state.h"

namespace qeb {

// The menus that live for the whole run, reset once at startup.
struct ProgramMenus {
  screen::CourseMenuSet CourseMenus;
  screen::MenuRecord SectionMenu;
  screen::MenuRecord ResultsBar;
  screen::MenuRecord AnswerMenu;
};

struct Qeb {
  explicit Qeb(platform::Machine& machine) : m(machine), screen(machine), db(machine.files, frame.Nodes) {}
  Qeb(const Qeb&) = delete;
  Qeb& operator=(const Qeb&) = delete;

  platform::Machine& m;
  screen::Screen screen;
  frame::FrameState frame;
  itemdb::ItemDb db;
  ProgramMenus menus;
  students::StudentState students;
  results::ResultsState results;
};

}  // namespace qeb

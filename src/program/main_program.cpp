#include "program/main_program.h"

#include <exception>
#include <memory>
#include <new>
#include <string_view>

#include "common/busy_indicator.h"
#include "common/exit_request.h"
#include "itemdb/item_db_open.h"
#include "itemdb/key_file.h"
#include "platform/io_error.h"
#include "platform/letter_case.h"
#include "program/exit_program.h"
#include "program/program_directory.h"
#include "results/prescription_codes.h"
#include "results/prescriptions.h"
#include "screen/menu_record.h"
#include "screen/message_sections.h"
#include "screen/screen_primitives.h"
#include "storage/data_directory.h"
#include "students/sign_on.h"
#include "students/student_file.h"
#include "taking/test_list.h"

namespace qeb {

namespace {

using screen::WriteAt;

constexpr const char* kDebugLogName = "DEBUG.TXT";

void Tick(Qeb& q) {
  common::BusyTick(q.services.Busy, q.m.console);
}

// Creates the debug log in the start directory. When it cannot be created
// the run goes on without it; the caller tells the student once.
bool OpenDebugLog(Qeb& q) {
  q.services.DebugLog.Assign(q.m.files, kDebugLogName);
  if (q.services.DebugLog.TryCreate() != 0) {
    q.services.DebugOn = false;
    return false;
  }
  q.services.DebugOn = true;
  return true;
}

void MakeProgramDirectoryCurrent(Qeb& q) {
  std::string dir = ProgramDirectory(q.m.programPath);
  if (dir.empty()) return;
  // A failed change is ignored: the program goes on where it is.
  (void)q.m.files.ChangeDirectory(dir);
}

void ResetRunState(Qeb& q) {
  for (screen::MenuRecord& menu : q.taking.CourseMenus.Menus) screen::MenuReset(menu);
  screen::MenuReset(q.results.SectionMenu);
  screen::MenuReset(q.results.ResultsBar);
  screen::MenuReset(q.taking.AnswerMenu);
  q.services.Busy = common::BusyIndicator{};
  q.results.Codes.clear();
  q.db.busyTick = [&q] { Tick(q); };
}

// A message on the status line, in place of the loading message, that
// waits for one key (an extended key is read whole) and leaves LastKey blank.
void StartupPause(Qeb& q, std::string_view message) {
  screen::ClearInnerRow(q.screen, screen::kStatusRow);
  screen::WaitAnyKey(q.screen, message);
  q.screen.LastKey = ' ';
}

constexpr std::string_view kWaitingForLock = "Another terminal is writing to the data.  Waiting ...";

// The directory's lock: this program declares itself a user of the
// directory, and a journal that a dead program left is rolled back before
// anything is read.
void ShareDataDirectory(Qeb& q) {
  storage::DataDirectory& dir = q.directory.emplace(q.m.files);
  dir.SetWaitNotice([&q](bool waiting) {
    screen::ClearInnerRow(q.screen, screen::kStatusRow);
    if (waiting) WriteAt(q.screen, 3, 23, kWaitingForLock);
    q.m.console.Present();
  });
  dir.Enter();
  q.db.directory = &dir;
  q.students.Directory = &dir;
}

void OpenDatabase(Qeb& q) {
  ShareDataDirectory(q);
  screen::ShowBusyMessage(q.screen, q.services.Busy, "Please wait.  Opening database... ");
  Tick(q);
  itemdb::OpenItemDb(q.db);
  Tick(q);
  students::OpenStudentFile(q.m.files, q.students);
  Tick(q);
}

// Startup and the main loop over students; returns when nobody signs on
// any more, with the key file and the student file closed.
void StartupAndMainLoop(Qeb& q) {
  bool debugLogFailed = false;
  if (!q.m.params.empty()) debugLogFailed = !OpenDebugLog(q);
  screen::SetNormalColours(q.screen);
  MakeProgramDirectoryCurrent(q);
  ResetRunState(q);
  screen::WelcomeScreen(q.screen, q.m.files);
  OpenDatabase(q);
  if (!results::LoadPrescriptions(q.m.files, q.results.Codes))
    StartupPause(q, results::kPrescriptionsNotAvailable);
  if (debugLogFailed) StartupPause(q, "DEBUG.TXT cannot be created; no debug log.  ");
  screen::ClearInnerRow(q.screen, screen::kStatusRow);

  do {
    screen::ClearWorkArea(q.screen);
    students::SignOn(q.screen, q.students);
    q.screen.LastKey = ' ';
    if (!q.students.StudentName.empty()) {
      taking::TestList(q.Session());
      if (q.screen.LastKey != 27) {
        q.db.keyFile.DropCache();
        screen::FlushKeyboard(q.screen);
      }
    }
  } while (!q.students.StudentName.empty());

  q.db.keyFile.Close();
  q.students.StudentFile.Close();
}

}  // namespace

void MainProgram(Qeb& q) {
  q.StartDirectory = q.m.files.CurrentDirectory();
  const auto& params = q.m.params;
  if (!params.empty() && !platform::EqualIgnoringCase(params[0], "DEBUG")) {
    q.m.console.WriteLn("No parameters allowed.");
    ExitProgram(q);
  }
  try {
    StartupAndMainLoop(q);
  } catch (const common::ExitRequest&) {
    // A " Quit " item: the files stay as they are; every change is on disk.
  }
  ExitProgram(q);
}

RunOutcome RunProgram(platform::Machine& machine) {
  RunOutcome outcome;
  try {
    Qeb q(machine);
    MainProgram(q);
  } catch (const platform::ProgramExit& exit) {
    outcome.exitCode = exit.code;
  } catch (const platform::IoError& error) {
    outcome = {error.code, error.Report(), {}};
    // A missing data file most often means the program was not started
    // through its data directory.
    if (error.code == platform::kFileNotFound || error.code == platform::kPathNotFound)
      outcome.hints = {"The data were looked for in " + machine.files.CurrentDirectory() + ".",
                       "The program uses the directory of the QEB link it is started by; see README."};
  } catch (const std::bad_alloc&) {
    outcome = {platform::kOutOfMemory, "Out of memory", {}};
  } catch (const std::exception& error) {
    // A fault of the program itself still ends the run with a report, and
    // the caller gets the terminal back.
    outcome = {kInternalError, std::string("Internal error: ") + error.what(), {}};
  }
  if (!outcome.report.empty()) {
    // The report goes on the screen where the cursor stands, as the old
    // runtime wrote it; the caller shows it again once the screen is gone.
    machine.console.Window(1, 1, 80, 25);
    machine.console.WriteLn();
    machine.console.WriteLn(outcome.report);
    for (const std::string& hint : outcome.hints) machine.console.WriteLn(hint);
  }
  machine.console.Present();
  return outcome;
}

}  // namespace qeb

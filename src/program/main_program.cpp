#include "program/main_program.h"

#include <exception>
#include <memory>
#include <new>
#include <string_view>

#include "common/busy_indicator.h"
#include "common/exit_request.h"
#include "itemdb/item_db.h"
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
#include "storage/rollback_journal.h"
#include "students/first_use_files.h"
#include "students/sign_on.h"
#include "students/student_file.h"
#include "students/student_state.h"
#include "students/test_details.h"
#include "taking/test_list.h"

namespace qeb {

namespace {

using screen::WriteAt;

constexpr const char* kDebugLogName = "DEBUG.TXT";

// Any first parameter but DEBUG, in any case, is refused.
bool IsParamRefused(const std::vector<std::string>& params) {
  return !params.empty() && !platform::EqualIgnoringCase(params[0], "DEBUG");
}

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

// A student who may not write the data learns it before the first screen:
// the directory's lock file has been made or opened for writing, and each
// data file the program writes that is there already opens for writing.
void CheckDataWritable(Qeb& q) {
  for (const char* name : {itemdb::kKeyFileName, itemdb::kItemIndexName, students::kStudentFileName,
                           students::kResponseFileName, students::kDetailsFileName, storage::kJournalName}) {
    if (!q.m.files.IsPlainFile(name)) continue;
    int handle = -1;
    if (const int code = q.m.files.Open(name, platform::OpenMode::kReadWrite, handle); code != 0)
      platform::RaiseIoError(code, name, "opening");
    q.m.files.Close(handle);
  }
}

void OpenDatabase(Qeb& q) {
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
  ShareDataDirectory(q);
  CheckDataWritable(q);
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
  if (IsParamRefused(params)) {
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

namespace {

// A path as a shell takes it in a command to copy.
std::string ShellWord(const std::string& path) {
  if (path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._~+-") ==
      std::string::npos)
    return path;
  std::string quoted = "'";
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

constexpr const char* kHowDataAreFound =
    "The program uses the directory of the QEB link it is started by (man qeb).";

// The teacher's command that makes a class's directory whole: every file a
// program would make, and every file the class's to write.
std::string CompleteCommand(const std::string& directory) {
  return std::string(students::kCompleteCommand) + " " + ShellWord(directory);
}

// A data file the program may not open for writing: every file of the data
// directory is opened so, by every student's account.
std::vector<std::string> AccessHints(const platform::IoError& error, const std::string& directory) {
  const std::string dir = ShellWord(directory);
  const bool creating = error.operation == "creating";
  return {error.file + (creating ? " cannot be created in " : " in ") + directory +
              (creating ? "" : " cannot be opened for writing") +
              ": every student's account must be able to write all the files of that directory.",
          "With the students in the group students, the teacher sets it once (see man qeb): chgrp students " +
              dir + " && chmod 2755 " + dir + " && " + CompleteCommand(directory)};
}

}  // namespace

std::optional<RunOutcome> NoCourseOutcome(const platform::FileSystem& files, const std::string& programPath,
                                          const std::vector<std::string>& params) {
  if (IsParamRefused(params)) return std::nullopt;
  const std::string dir = DataDirectoryFor(files, programPath);
  if (HoldsCourse(files, dir)) return std::nullopt;
  return RunOutcome{platform::kFileNotFound,
                    "The data were looked for in " + dir + ", which holds no course.",
                    {kHowDataAreFound, "For a data directory that qeb-make wrote: ln -s " +
                                           ShellWord(programPath) + " DIR/QEB, then start DIR/QEB."}};
}

std::optional<RunOutcome> IncompleteDirectoryOutcome(const platform::FileSystem& files,
                                                     const std::string& programPath,
                                                     const std::vector<std::string>& params) {
  if (IsParamRefused(params)) return std::nullopt;
  const std::string dir = DataDirectoryFor(files, programPath);
  const platform::FileSystem look(dir, files);
  if (look.MayChangeEntries()) return std::nullopt;
  std::string found;
  for (const char* name : students::kFirstUseFiles) {
    if (look.Resolve(name, true, found) == 0) continue;
    return RunOutcome{
        platform::kAccessDenied,
        std::string(name) + " is missing from " + dir + ", and this account may not make files there.",
        {"The directory was made by an older qeb-make. The teacher completes it once (see man "
         "qeb): " +
         CompleteCommand(dir)}};
  }
  return std::nullopt;
}

std::vector<std::string> ReportLines(const RunOutcome& outcome) {
  constexpr std::size_t kWidth = 79;  // a full 80th column makes some terminals wrap
  const std::string indent(5, ' ');
  std::vector<std::string> texts;
  if (!outcome.report.empty()) texts.push_back(outcome.report);
  texts.insert(texts.end(), outcome.hints.begin(), outcome.hints.end());
  std::vector<std::string> lines;
  for (const std::string& text : texts) {
    std::string line = "qeb:";
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      const std::string word = text.substr(start, end - start);
      start = end + 1;
      if (word.empty()) continue;
      // A word too long for any line stays whole on a line of its own.
      if (line.size() + 1 + word.size() > kWidth && line.size() > indent.size()) {
        lines.push_back(line);
        line = indent.substr(1);
      }
      line += " " + word;
    }
    lines.push_back(line);
  }
  return lines;
}

RunOutcome RunProgram(platform::Machine& machine) {
  // Nothing is drawn, and nothing made, where there is no course.
  if (std::optional<RunOutcome> none = NoCourseOutcome(machine.files, machine.programPath, machine.params))
    return *none;
  if (std::optional<RunOutcome> incomplete =
          IncompleteDirectoryOutcome(machine.files, machine.programPath, machine.params))
    return *incomplete;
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
                       kHowDataAreFound};
    if (error.code == platform::kAccessDenied &&
        (error.operation == "opening" || error.operation == "creating"))
      outcome.hints = AccessHints(error, machine.files.CurrentDirectory());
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
    machine.console.Announce(outcome.report);
  }
  machine.console.PresentAndAnnounce();
  return outcome;
}

}  // namespace qeb

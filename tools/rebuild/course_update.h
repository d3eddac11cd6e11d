// A course built into a data directory, which may hold saved tests: the
// course source checked, the new course's files written beside the live
// ones, what they do to the saved tests found, and only then the swap that
// puts them in place (shared/course_swap.h), refused while a program uses
// the directory. A preview runs the same build into a scratch directory
// and drops it, so that a teacher sees every message and the summary
// before anything of the data directory changes.
#pragma once

#include <ostream>
#include <string>

#include "course/data_dir_writer.h"
#include "platform/file_system.h"
#include "rebuild_report.h"
#include "shared/diagnostics.h"

namespace qeb::rebuild {

struct UpdateRequest {
  std::string sourceDir;           // course.toml and its question files
  std::string dataDir;             // made when missing; relative paths start at the disk's current directory
  std::string plainTextFile = {};  // also the items' lines as plain text into this file ("": none)
  bool quiet = false;              // tell only warnings, errors and the summary
};

struct UpdateResult {
  bool built = false;  // the new course is in place
  // Every refusal and warning, with its file and line; diag.inUse when the
  // refusal is that programs use the directory.
  course::Diagnostics diag;
  course::BuildFigures figures;  // items, sizes, each chapter's questions, students whose keys were kept
  RebuildSummary summary;        // what the new course does to the saved tests, found before the swap
  std::string readWarnings;      // what reading the directory first found but left alone
  std::string plainTextProblem;  // why the plain text could not be written
  std::string versionsProblem;   // why the replaced versions could not be recorded
};

// Checks the source and builds it into a new directory made in scratchDir
// (the caller's, outside the data directory), to find what it would do to
// the saved tests of the data directory; the new files are then dropped.
// Nothing of the data directory changes, and a program may use it
// meanwhile. built stays false; diag holds the messages (errors: the build
// stopped before writing) and summary what the course would do.
UpdateResult PreviewUpdate(platform::FileSystem& disk, const UpdateRequest& request,
                           const std::string& scratchDir);

// qeb-make's run: the checks, the new files under the directory's claim,
// the summary, the swap, and the versions the rebuild replaces recorded.
UpdateResult UpdateCourse(platform::FileSystem& disk, const UpdateRequest& request);

// What qeb-make says of result: figures and summary on out, warnings,
// errors and problems on err. Returns the tool's exit code.
int TellUpdate(const UpdateResult& result, const UpdateRequest& request, std::ostream& out,
               std::ostream& err);

// UpdateCourse, told.
int RunUpdate(platform::FileSystem& disk, const UpdateRequest& request, std::ostream& out, std::ostream& err);

}  // namespace qeb::rebuild

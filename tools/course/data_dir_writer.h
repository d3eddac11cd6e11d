// Writes a laid-out course as a complete data directory. The files are made
// in a fresh directory beside the target and moved into place only when
// all of them are written, so a failed build leaves the target as it was.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "shared/course_layout.h"
#include "shared/diagnostics.h"

namespace qeb::course {

// How many questions a chapter got, for the summary (titles in UTF-8).
struct ChapterFigure {
  std::string test;
  std::string chapter;
  std::size_t questions = 0;
};

struct BuildFigures {
  std::size_t items = 0;
  std::size_t textBytes = 0;  // the item lines as plain text, one LF per line
  std::size_t bankBytes = 0;  // their codes, without the padding of the last block
  std::size_t bankFileBytes = 0;
  std::size_t studentsKept = 0;
  // Every chapter in course order: a count that differs from what the
  // author wrote shows a question lost or two run together.
  std::vector<ChapterFigure> chapters;
  bool keepText = false;  // set to collect the plain text below (for measurements)
  std::string text;
};

// Looks at the new course once all its files are written and synced, in
// their working directory (built, a data directory of its own), before
// anything points at them; false drops them and leaves the target as it
// was, without an error.
using BeforeSwap = std::function<bool(platform::FileSystem& built)>;

// A target that exists keeps its other files (the program's student and
// response files, the link to the program); students found in its student
// file keep their keys in the new key file. False on failure (in diag), or
// when beforeSwap dropped the new files. outDir is taken relative to disk's
// current directory; every file and directory operation goes through disk.
bool WriteDataDirectory(platform::FileSystem& disk, const DataPlan& plan, const std::string& outDir,
                        Diagnostics& diag, BuildFigures& figures, const BeforeSwap& beforeSwap = {});

}  // namespace qeb::course

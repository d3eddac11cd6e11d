// qeb-class status: what a teacher needs to know before a new term. How
// many students and saved tests, how full the students' files are, when the
// oldest and newest saved tests were taken (where the details file knows),
// whether programs have the directory open, and whether a write or a
// course replacement was left unfinished. It reads and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "shared/file_fill.h"

namespace qeb::class_tool {

// Two names with saved tests that are likely one student's (name_slips.h).
struct LikelySlipPair {
  std::string first, second;  // UTF-8, in student-file order
  std::size_t firstTests = 0, secondTests = 0;
};

struct ClassStatus {
  std::size_t students = 0;  // the names with saved tests; a name without any is left out
  std::size_t savedTests = 0;
  std::vector<course::FileFill> fill;  // the student file, then the response file
  // When the oldest and the newest saved test were saved (seconds since 1970
  // UTC), over the tests whose details are known; none when none is.
  std::optional<std::int64_t> oldestSaved, newestSaved;
  std::size_t datesKnown = 0;
  std::vector<LikelySlipPair> likelySlips;
  std::string programsUsing;          // "none", "2: process 4711 (QEB) on /dev/pts/3, process ...", ...
  std::string leftBehind;             // "nothing", or the unfinished work and who finishes it
  std::vector<std::string> problems;  // damage found while reading, one line each
};

// The status of the data directory dataDir (relative paths start at disk's
// current directory); none once the reason is on err and in exitCode.
std::optional<ClassStatus> ReadClassStatus(platform::FileSystem& disk, const std::string& dataDir,
                                           std::ostream& err, int& exitCode);

// "qeb-class status": the status on out, warnings and problems on err.
// Returns the tool's exit code.
int ShowStatus(platform::FileSystem& disk, const std::string& dataDir, std::ostream& out, std::ostream& err);

}  // namespace qeb::class_tool

// qeb-class merge: one name's saved tests moved onto another's, for a
// student who signed on once under a slip of the keyboard (DAN OMNEIL for
// DAN O'NEIL). The tests of both names are joined into one chain in the
// order they were saved; every moved record carries the new name, and its
// details entry (when it has one) is written anew for it, with the test's
// times, version and account kept. The first name keeps its record and
// key, as records are never removed, but holds no tests afterwards: the
// tools leave it out, and signing on with it finds an empty history.
//
// Everything is written in one write transaction, under the same crash
// rules as a save (storage/data_directory.h): stopped at any moment, the
// directory holds the two names as they were or the one joined. Like the
// regrade it refuses while a program uses the directory; a dry run only
// tells what it would move.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "platform/file_system.h"
#include "shared/directory_in_use.h"

namespace qeb::class_tool {

struct MergeRequest {
  std::string dataDir;  // relative paths start at the disk's current directory
  std::string from;     // the names as a student signs on with them: case and extra blanks do not count
  std::string to;
  bool dryRun = false;
};

// What the merge moves.
struct MergePreview {
  std::string from, to;  // the names as stored, in UTF-8
  std::size_t movedTests = 0;
  std::size_t movedRecords = 0;
  std::size_t keptTests = 0;  // the tests the second name has already
};

enum class MergeStatus {
  kNothingToMove,  // the first name has no saved tests
  kPreviewed,      // a dry run: the preview, nothing written
  kMerged,
  kNoSuchName,        // message holds the name, as given, that no student signs on with
  kSameName,          // both names are one student
  kDamagedChain,      // a chain the merge cannot follow whole: message says whose; nothing written
  kInUse,             // programs use the directory: nothing written (inUse says which)
  kChangedMeanwhile,  // a test was saved since it was read: nothing written
  kNoDataDirectory,   // message says why
  kIoError,           // message holds the report; the names are as they were, or joined
};

struct MergeResult {
  MergeStatus status = MergeStatus::kNothingToMove;
  MergePreview preview;  // filled once both names were found
  std::optional<course::DirectoryInUse> inUse;
  std::string message;
  // What reading found but left alone (a write that did not finish), lines
  // for stderr.
  std::string warnings;
  // The tool's exit code for this result.
  int ExitCode() const;
};

// Reads the class, claims the directory and moves the tests (a dry run
// stops after reading).
MergeResult MergeNames(platform::FileSystem& disk, const MergeRequest& request);

// What the tool says of result: the outcome on out, refusals and problems
// on err. dataDir as the user gave it.
void TellMerge(const MergeResult& result, const std::string& dataDir, std::ostream& out, std::ostream& err);

// MergeNames, told. Returns the tool's exit code.
int MergeStudents(platform::FileSystem& disk, const MergeRequest& request, std::ostream& out,
                  std::ostream& err);

}  // namespace qeb::class_tool

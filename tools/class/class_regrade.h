// qeb-class regrade: the saved tests rescored by today's keys, followed
// question by question through the versions they were taken on (see
// results_export/answer_follow.h for what can be rescored and what keeps
// its saved score). A preview (the dry run) only tells, per section, how
// many tests would change, by how much on average, and whose most; the
// regrade itself rewrites the affected answer codes, their details entries
// (which then name the version they are saved on) and the versions file in
// one write transaction, under the same crash rules as a save
// (storage/data_directory.h): stopped at any moment, the directory holds
// the old scores or the new ones. Like archive it refuses while a program
// uses the directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "shared/directory_in_use.h"

namespace qeb::class_tool {

struct RegradeRequest {
  std::string dataDir;  // relative paths start at the disk's current directory
  bool dryRun = false;
  // The change count of the preview that was shown (RegradePreview): the
  // regrade is refused when the directory changed since. None: whatever the
  // class holds when it is read.
  std::optional<std::uint32_t> previewedChangeCount = std::nullopt;
};

// A student among the most affected of a section: percentages, exact.
struct RegradedStudent {
  std::string name;  // "ANN LEE"
  double before = 0, after = 0;
};

// What regrading does to one section's saved tests.
struct SectionRegrade {
  std::string key;
  std::string testTitle;  // both titles empty when the disk no longer has the key
  std::string sectionTitle;
  std::size_t changed = 0;                    // tests whose codes change
  int tests = 0;                              // the section's saved tests
  double averageChange = 0;                   // percentage points over the tests that change
  std::vector<RegradedStudent> mostAffected;  // up to three, the largest change first
};

struct RegradePreview {
  std::uint32_t changeCount = 0;         // the directory's change count it was read at
  std::vector<SectionRegrade> sections;  // in the order of the disk's sections
  std::size_t changedTests = 0;
};

enum class RegradeStatus {
  kNothingToRegrade,  // every test scores by today's keys as it was saved
  kPreviewed,         // a dry run: the preview, nothing written
  kRegraded,
  kInUse,             // programs use the directory: nothing written (inUse says which)
  kChangedMeanwhile,  // a test was saved (or the course changed) since it was read: nothing written
  kNoDataDirectory,   // message says why
  kIoError,           // message holds the report; the tests keep their old scores, or all have the new ones
};

struct RegradeResult {
  RegradeStatus status = RegradeStatus::kNothingToRegrade;
  RegradePreview preview;  // filled once the class was read
  std::optional<course::DirectoryInUse> inUse;
  std::string message;
  // What reading found but left alone (a write that did not finish), lines
  // for stderr.
  std::string warnings;
  // The tool's exit code for this result.
  int ExitCode() const;
};

// Reads the class and works out what regrading changes; writes nothing.
RegradeResult PreviewRegrade(platform::FileSystem& disk, const RegradeRequest& request);
// Reads, claims the directory and writes the new scores (a dry run stops
// after the preview).
RegradeResult ApplyRegrade(platform::FileSystem& disk, const RegradeRequest& request);

// What the tool says of result: the preview's lines and the outcome on
// out, refusals and problems on err. dataDir as the user gave it.
void TellRegrade(const RegradeResult& result, const std::string& dataDir, std::ostream& out,
                 std::ostream& err);

// ApplyRegrade, told. Returns the tool's exit code.
int RegradeClass(platform::FileSystem& disk, const RegradeRequest& request, std::ostream& out,
                 std::ostream& err);

}  // namespace qeb::class_tool

// What rebuilding a course into a data directory that has saved tests does
// to them: per section whose questions changed, what changed, read from the
// directory before the build and from the new course's files.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "results_export/class_results.h"
#include "results_export/section_questions.h"

namespace qeb::rebuild {

// The saved tests of a data directory and its sections' questions as they
// are before a rebuild; nothing when it is no data directory to read.
struct SavedSections {
  results_export::ClassResults results;
  std::vector<results_export::SectionQuestions> questions;  // indexed as results.sections
};
// dataDir's relative paths start at disk's current directory; a write left
// unfinished there is told on warnings, when given.
SavedSections ReadSavedSections(const platform::FileSystem& disk, const std::string& dataDir,
                                std::ostream* warnings = nullptr);

// What the rebuild does to one section with saved tests.
struct SectionRebuild {
  std::string key;
  std::string title;  // the section's title, or its key when the disk had none
  // "1 question added, 1 key changed (ecosystems-3: A -> B, answered in 9
  // saved tests)"
  std::string changes;
  // Only a changed key scores a saved answer otherwise: qeb-class regrade
  // rescores those tests.
  bool keysChanged = false;
  // The line qeb-make tells: the title, the changes, and what becomes of
  // the saved tests.
  std::string Line() const;
};

struct RebuildSummary {
  std::vector<SectionRebuild> sections;  // those whose questions changed, in the disk's order
};

// What the course in built (a data directory: the new course's files before
// they are put in place, or the target after the build) does to the saved
// tests of before.
RebuildSummary SummariseRebuild(const SavedSections& before, const platform::FileSystem& built);

}  // namespace qeb::rebuild

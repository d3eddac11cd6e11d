// What rebuilding a course into a data directory that has saved tests does
// to them: one line per section whose questions changed, read from the
// directory before and after the build.
#pragma once

#include <string>
#include <vector>

#include "results_export/class_results.h"
#include "results_export/section_questions.h"

namespace qeb::course {

// The saved tests of a data directory and its sections' questions as they
// are before a rebuild; nothing when it is no data directory to read.
struct SavedSections {
  results_export::ClassResults results;
  std::vector<results_export::SectionQuestions> questions;  // indexed as results.sections
};
SavedSections ReadSavedSections(const std::string& dataDir);

// One line per section with saved tests whose questions differ in dataDir
// now from before, e.g. "Ecosystems: 1 question added, 1 key changed
// (ecosystems-3: A -> B, answered in 9 saved tests); saved tests keep their
// scores; ...".
std::vector<std::string> RebuildChanges(const SavedSections& before, const std::string& dataDir);

}  // namespace qeb::course

// Data directories for whole-program runs: the course data, the message
// texts, and the prescription codes.
#pragma once

#include <string>

#include "support/course_data.h"
#include "support/scratch_dir.h"

namespace qeb::program {

// Test n is "Geography n" in bank "GEO<nn>.BNK".
inline support::DataSetPlan Course(int tests) {
  return support::CourseData(tests, "Geography", "GEO");
}

// The message texts and, when asked for, the prescription codes, into dir
// (file names behind prefix).
inline void WriteMessageTexts(const support::ScratchDir& dir, bool prescriptions,
                              const std::string& prefix = "") {
  dir.WriteFile(
      prefix + "QEB~MSG.TXT",
      "! the welcome text\r\n#WELCOME#2\r\nWelcome to the practice tests.\r\nGood luck!\r\n#END#\r\n");
  dir.WriteFile(prefix + "TAMB.TXT", "#CLOSING#1\r\nThank you for practising.\r\n#END#\r\n");
  if (prescriptions) dir.WriteFile(prefix + "QEB~PRS.FIL", "%01Read the atlas.\r\n#END\r\n");
}

// Writes the course and the message texts into dir, or into its
// subdirectory sub.
inline void WriteCourse(const support::ScratchDir& dir, int tests, bool prescriptions = true,
                        const std::string& sub = "") {
  if (!sub.empty()) dir.MakeDir(sub);
  const std::string prefix = sub.empty() ? "" : sub + "/";
  support::WriteDataSet(sub.empty() ? dir.path() : dir.PathOf(sub), Course(tests));
  WriteMessageTexts(dir, prescriptions, prefix);
}

}  // namespace qeb::program

// A question as a learning-management system's bank holds it (GIFT, Moodle
// XML), turned into this program's question: its texts in code page 437,
// the choices lettered A, B, C, ... and the right one named.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shared/course_model.h"
#include "shared/diagnostics.h"

namespace qeb::course {

struct ImportedLine {
  std::string text;  // UTF-8
  SourcePlace place;
};

struct ImportedQuestion {
  SourcePlace place;
  std::string title;     // the bank's name for the question
  std::string category;  // the bank's category path
  std::vector<ImportedLine> text;
  std::vector<std::vector<ImportedLine>> choices;  // the lines of each choice
  std::size_t right = 0;                           // index into choices
  std::string note;                                // the item's third line
  bool mixChoices = false;                         // the bank shows the choices mixed
};

inline constexpr const char* kTrueChoice = "True";
inline constexpr const char* kFalseChoice = "False";
// What stands where a missing-word question's answers stood in the sentence.
inline constexpr const char* kMissingWordBlank = "_____";

// A bank's question name becomes the item key when it can be one (at most
// 32 characters, no blank, not starting with "#"), so that a course sent to
// a bank and brought back keeps its keys; other names are left out.
Question ToQuestion(const ImportedQuestion& imported, Diagnostics& diag);

// The kind of question that answer weights (in percent) make, when this
// program cannot give it: several right answers, or partial credit. nullopt
// for one answer at 100 and the others at 0 (or none right at all).
std::optional<std::string> WeightedKind(const std::vector<double>& weights);

// The warning for a question of a kind this program cannot give.
void WarnSkipped(const SourcePlace& place, const std::string& kind, Diagnostics& diag);

}  // namespace qeb::course

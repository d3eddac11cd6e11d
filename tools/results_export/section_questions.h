// The questions of a section as the data disk holds them now: the keys
// the section's item lists (an answer is stored by its question's position
// in that list), each question's first line of text, its choices and the
// letter of its right answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "class_results.h"
#include "itemdb/item_db.h"
#include "students/question_versions.h"

namespace qeb::results_export {

inline constexpr int kLetters = 10;  // choices A to J

struct CourseQuestion {
  int position = 0;  // in the section's item, from 1
  std::string key;
  std::string text;                    // the first line of its text
  std::vector<std::string> textLines;  // all of its text, before the choices
  std::vector<std::string> choices;    // the first line of each choice, "A. " left out
  char answer = 0;                     // 'A' to 'J'
  bool readable = false;               // fetched, and its answer names one of its choices
};

struct SectionQuestions {
  bool fetched = false;           // the section's item could be read
  std::uint64_t fingerprint = 0;  // of its question keys (SectionFingerprint)
  // What each position holds now, and its fingerprint, for following the
  // answers saved on earlier versions (answer_follow.h).
  students::SectionVersion version;
  std::uint64_t versionFingerprint = 0;
  std::vector<CourseQuestion> questions;  // in the section's order
  // Items that cannot be fetched or answered, one line each.
  std::vector<std::string> problems;
};

// The questions of section (texts in UTF-8). A section the disk no longer
// has is not fetched, and no problem: its tests just cannot be analysed.
SectionQuestions ReadSectionQuestions(itemdb::ItemDb& db, const Section& section);

}  // namespace qeb::results_export

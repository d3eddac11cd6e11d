// The students' files of a new term: each student keeps the last N saved
// tests of each section (none with N = 0), the kept records renumbered in
// the order they lie in the response file and relinked in the order of
// each student's chain, and every student record's FirstResponse and
// LastResponse set to match. Students and their records stay where they
// are, so their keys still find them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/record_file.h"
#include "students/student_record.h"

namespace qeb::class_tool {

struct NewTerm {
  std::vector<students::StudentRecord> students;
  std::vector<students::ResponseRecord> responses;
  // For each new response record, the number it had before.
  std::vector<std::int32_t> oldRecord;
  std::size_t keptTests = 0;
  // Damage met on the way (a chain that breaks off, a record in two
  // chains): what lies beyond it is not kept.
  std::vector<std::string> problems;
};

// Reads the students' chains from students and the open response file.
NewTerm KeepLastTests(const std::vector<students::StudentRecord>& students, platform::RecordFile& responses,
                      int keepLast);

}  // namespace qeb::class_tool

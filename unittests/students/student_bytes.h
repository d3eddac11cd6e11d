// Records as the student and response files hold them, for tests that
// compare file contents byte for byte.
#pragma once

#include <string>

#include "students/student_record.h"

namespace qeb::students::testing {

inline std::string Bytes(const StudentRecord& record) {
  const StudentBytes b = PackStudent(record);
  return std::string(b.begin(), b.end());
}

inline std::string Bytes(const ResponseRecord& record) {
  const ResponseBytes b = PackResponse(record);
  return std::string(b.begin(), b.end());
}

// A stored student of that name (the other fields do not matter to the tests).
inline StudentRecord Student(const std::string& name) {
  StudentRecord record;
  record.Name = name;
  record.LastFirstName = "X/Y";
  return record;
}

}  // namespace qeb::students::testing

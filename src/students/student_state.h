// Who is signed on: the typed names, the student's key, and the one record
// buffer that mirrors the student's stored record.
#pragma once

#include <cstdint>
#include <string>

#include "platform/record_file.h"
#include "storage/data_directory.h"
#include "students/student_record.h"

namespace qeb::students {

inline constexpr const char* kStudentFileName = "QEB~STU.DAT";
inline constexpr const char* kResponseFileName = "QEB~RSP.DAT";

struct StudentState {
  std::string FirstName;  // as typed, capitals, 0-16 characters
  std::string LastName;
  std::string StudentName;  // FirstName + " " + LastName, at most 12 once signed on; empty: left
  StudentRecord StudentBuffer;
  bool CurrentStudent = false;       // true: StudentBuffer holds the signed-on student's record
  std::int16_t CurrentRecord = -1;   // its record number in the student file
  platform::RecordFile StudentFile;  // 58-byte records, open for the whole run
  ResponseNodePool ResponsePool;
  // The login account the program runs under, saved with every test.
  std::string Account;
  // The data directory of the student and response files, when other
  // programs may share it: reads take its lock, writes are its transactions.
  storage::DataDirectory* Directory = nullptr;
};

}  // namespace qeb::students

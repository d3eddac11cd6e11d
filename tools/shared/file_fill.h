// How full the student file and the response file of a data directory are.
// Their record numbers are 16-bit, so each holds at most 32,767 records; a
// teacher who sees one filling starts a new term (qeb-class archive) before
// the program has to turn tests away.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace qeb::course {

// From this share on, the tools warn.
inline constexpr int kFillWarningPercent = 80;

struct FileFill {
  std::string what;  // "student file", "response file"
  std::int32_t records = 0;
  std::string whenFull;  // what can no longer be done once it is full
  std::string remedy;    // what the teacher does about it
  // Of the capacity, truncated: 100 only when the file is full.
  int Percent() const;
};

// Both files of the data directory that is fs's current directory, student
// file first; a missing file holds no records. I/O errors raise
// platform::IoError.
std::vector<FileFill> ReadFill(platform::FileSystem& fs);

// "response file: 30,112 of 32,767 records, 92 %"
std::string FillLine(const FileFill& fill);
// A number with a comma between each group of three digits: "30,112".
std::string GroupedNumber(std::int64_t n);

// One line for each file at kFillWarningPercent or more, after program's
// name, saying what to do about it.
void WarnOfFill(std::ostream& err, std::string_view program, const std::vector<FileFill>& fills);

}  // namespace qeb::course

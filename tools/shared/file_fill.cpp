/*
 * Counts the records of the student and response files by opening each read-only, then turns the
 * counts into shares of students::kMaxRecords, report lines and warnings. ReadFill feeds both
 * FillLine and WarnOfFill. A missing file counts as empty instead of failing.
 */
#include "shared/file_fill.h"

#include "platform/io_error.h"
#include "platform/record_file.h"
#include "students/student_record.h"
#include "students/student_state.h"

namespace qeb::course {

namespace {

std::int32_t RecordsIn(platform::FileSystem& fs, const char* name, std::size_t recordSize) {
  platform::RecordFile file;
  file.Assign(fs, name, recordSize);
  const int e = file.TryOpenReadOnly();
  // A directory where the file has not been made yet counts as holding no records, so it reports 0
  // %.
  if (e == platform::kFileNotFound) return 0;
  if (e != platform::kIoOk) platform::RaiseIoError(e, name, "opening");
  const std::int32_t records = file.Size();
  file.Close();
  return records;
}

}  // namespace

int FileFill::Percent() const {
  // Widened to 64 bits so that records times 100 cannot overflow, and truncated by integer
  // division: with a capacity of 32,767, 26,214 records give 80 and 26,213 give 79.
  return static_cast<int>(std::int64_t{records} * 100 / students::kMaxRecords);
}

std::vector<FileFill> ReadFill(platform::FileSystem& fs) {
  return {{"student file", RecordsIn(fs, students::kStudentFileName, students::kStudentRecordSize),
           "no new student can be added", "give new students a data directory of their own"},
          {"response file", RecordsIn(fs, students::kResponseFileName, students::kResponseRecordSize),
           "no test can be saved", "archive the saved tests with qeb-class archive to make room"}};
}

std::string GroupedNumber(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  // Puts the commas in from the right, every three digits: 1234567 gets one before index 4, then
  // one before index 1, giving "1,234,567". The sign is put back after.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  if (n < 0) digits.insert(0, 1, '-');
  return digits;
}

std::string FillLine(const FileFill& fill) {
  return fill.what + ": " + GroupedNumber(fill.records) + " of " + GroupedNumber(students::kMaxRecords) +
         " records, " + std::to_string(fill.Percent()) + " %";
}

void WarnOfFill(std::ostream& err, std::string_view program, const std::vector<FileFill>& fills) {
  for (const FileFill& fill : fills) {
    // Below the threshold nothing is printed; at 100 the "when it is full" lead-in is dropped
    // because the file already is full.
    if (fill.Percent() < kFillWarningPercent) continue;
    err << program << ": warning: the " << fill.what << " is " << fill.Percent() << " % full ("
        << GroupedNumber(fill.records) << " of " << GroupedNumber(students::kMaxRecords) << " records); "
        << (fill.Percent() >= 100 ? "" : "when it is full ") << fill.whenFull << "; " << fill.remedy << '\n';
  }
}

}  // namespace qeb::course

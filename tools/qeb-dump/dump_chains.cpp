/*
 * Checks the students' chains of response records. For each named student record it walks the
 * chain from FirstResponse, noting in owner which student reached each response record, and
 * reports records claimed by two students, records carrying another name, chains that start inside
 * a test, broken chains and a LastResponse that disagrees with where the chain really ends.
 * Afterwards each run of consecutive response records that no chain reached is reported on one
 * line. A missing student file yields no problems; a missing response file matters only to
 * students whose FirstResponse is set.
 */
#include "dump_chains.h"

#include <optional>

#include "platform/cp437.h"
#include "platform/io_error.h"
#include "platform/record_file.h"
#include "students/response_walk.h"
#include "students/student_state.h"

namespace qeb::dump {

namespace {

using students::kNoRecord;

// Opens one of the students' files for reading; none when it is not there.
bool OpenIfThere(course::DataDir& data, platform::RecordFile& file, const char* name, std::size_t size) {
  // Only a missing file gives false; every other failure to open is raised through RaiseIoError.
  file.Assign(data.fs, name, size);
  const int e = file.TryOpenReadOnly();
  if (e == platform::kFileNotFound) return false;
  if (e != platform::kIoOk) platform::RaiseIoError(e, name, "opening");
  return true;
}

// "record 4 lies", "records 2 to 4 lie".
std::string SpanLies(std::int32_t from, std::int32_t to) {
  return from == to ? "record " + std::to_string(from) + " lies"
                    : "records " + std::to_string(from) + " to " + std::to_string(to) + " lie";
}

}  // namespace

std::vector<std::string> CheckResponseChains(course::DataDir& data) {
  std::vector<std::string> problems;
  platform::RecordFile studentFile;
  platform::RecordFile responseFile;
  if (!OpenIfThere(data, studentFile, students::kStudentFileName, students::kStudentRecordSize))
    return problems;
  const bool responses =
      OpenIfThere(data, responseFile, students::kResponseFileName, students::kResponseRecordSize);
  const std::int32_t responseCount = responses ? responseFile.Size() : 0;
  // owner[r] is the student record whose chain reached response record r, or -1 while none has.
  std::vector<std::int32_t> owner(static_cast<std::size_t>(responseCount), -1);  // student record

  const std::int32_t studentCount = studentFile.Size();
  for (std::int32_t s = 0; s < studentCount; ++s) {
    students::StudentBytes bytes{};
    studentFile.Seek(s);
    studentFile.Read(bytes.data());
    const students::StudentRecord student = students::UnpackStudent(bytes);
    if (student.Name.empty()) continue;  // reported with the saved tests
    const std::string who =
        platform::EscapeCp437(student.Name) + " (student record " + std::to_string(s) + ")";
    // kNoRecord as FirstResponse means the student has no tests, so a LastResponse set anyway is a
    // contradiction.
    if (student.FirstResponse == kNoRecord) {
      if (student.LastResponse != kNoRecord)
        problems.push_back(who + ": LastResponse is " + std::to_string(student.LastResponse) +
                           " but FirstResponse is -1");
      continue;
    }
    if (!responses) {
      problems.push_back(who + ": FirstResponse is " + std::to_string(student.FirstResponse) +
                         " but there is no " + students::kResponseFileName);
      continue;
    }
    std::int16_t last = kNoRecord;
    bool firstOfTest = true;
    // The walk calls the lambda once per record, in chain order, and its result tells whether the
    // chain ended properly.
    const students::ChainEnd end = students::WalkResponseChain(
        responseFile, student.FirstResponse, [&](std::int16_t recNo, const students::ResponseRecord& record) {
          const auto at = static_cast<std::size_t>(recNo);
          if (owner[at] >= 0 && owner[at] != s)
            problems.push_back(who + ": record " + std::to_string(recNo) +
                               " lies in the chain of student record " + std::to_string(owner[at]) + " too");
          // The latest claimant takes the record, so a record in three chains is reported twice,
          // each time against the student before.
          owner[at] = s;
          if (record.Name != student.Name)
            problems.push_back(who + ": record " + std::to_string(recNo) + " carries the name \"" +
                               platform::EscapeCp437(record.Name) + "\"");
          // Only a chain's first record must have QuestionBase 0; firstOfTest turns false after
          // it.
          if (firstOfTest && record.QuestionBase != 0)
            problems.push_back(who + ": the chain starts at record " + std::to_string(recNo) +
                               ", which does not start a test");
          firstOfTest = false;
          last = recNo;
        });
    // last is still kNoRecord when the walk stops before reaching any record, which the message
    // words as breaking after FirstResponse.
    if (end != students::ChainEnd::kComplete)
      problems.push_back(
          who + ": the chain breaks after " +
          (last == kNoRecord ? std::string("FirstResponse") : "record " + std::to_string(last)));
    else if (last != student.LastResponse)
      problems.push_back(who + ": LastResponse is " + std::to_string(student.LastResponse) +
                         " but the chain ends at record " + std::to_string(last));
  }
  // Records no chain reaches hold tests nobody can see.
  std::optional<std::int32_t> from;
  // Runs one step past the last record, where lost is always false, so a run reaching the end is
  // still closed: with 6 records and 3 to 5 unowned, r = 6 reports "records 3 to 5 lie".
  for (std::int32_t r = 0; r <= responseCount; ++r) {
    const bool lost = r < responseCount && owner[static_cast<std::size_t>(r)] < 0;
    if (lost && !from) from = r;
    if (!lost && from) {
      problems.push_back(std::string(students::kResponseFileName) + ": " + SpanLies(*from, r - 1) +
                         " in no student's chain");
      from.reset();
    }
  }
  return problems;
}

}  // namespace qeb::dump

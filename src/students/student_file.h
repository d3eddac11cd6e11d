// The student file "QEB~STU.DAT" (one 58-byte record per student, open for
// the whole run) and the response file "QEB~RSP.DAT" (98-byte records, opened
// by each operation that needs it), and the answers of a test in progress.
#pragma once

#include <cstdint>
#include <string_view>

#include "itemdb/item_db.h"
#include "platform/file_system.h"
#include "platform/record_file.h"
#include "screen/screen.h"
#include "students/question_versions.h"
#include "students/student_record.h"
#include "students/student_state.h"
#include "students/test_details.h"

namespace qeb::students {

inline constexpr std::string_view kResponseFileFull =
    "The Response file is full.  This test cannot be saved.";
// Before a test starts, on the status line with "Press any key to continue
// ...": no test can be saved, so none is begun.
inline constexpr std::string_view kResponseFileFullEarly = "The Response file is full.  Tell the teacher.  ";

// Opens the student file, or creates it empty when it cannot be opened; a
// failed create raises the I/O error report.
void OpenStudentFile(platform::FileSystem& fs, StudentState& st);
// Opens the response file into file, or creates it empty. When neither
// works the student is told so and the run ends (common::ExitRequest).
void OpenResponseFile(screen::Screen& s, platform::FileSystem& fs, platform::RecordFile& file);
// Makes sure the response file exists before a test of a section is taken.
void EnsureResponseFile(screen::Screen& s, platform::FileSystem& fs);

// The records a test of slots answer slots takes in the response file.
std::int32_t RecordsOfTest(int slots);
// Whether the response file can take records more now; a missing file can.
// Read under the directory's lock (dir may be none).
bool ResponseFileCanTake(platform::FileSystem& fs, storage::DataDirectory* dir, std::int32_t records);

// Student record recNo into StudentBuffer, and StudentBuffer back to it.
void ReadStudentRecord(StudentState& st, std::int16_t recNo);
void WriteStudentRecord(StudentState& st, std::int16_t recNo);
// One response record of an open response file.
ResponseRecord ReadResponseRecord(platform::RecordFile& file, std::int16_t recNo);
void WriteResponseRecord(platform::RecordFile& file, std::int16_t recNo, const ResponseRecord& record);

// What became of a finished test when it was to be saved.
enum class SaveOutcome {
  kSaved,
  kNoStudentRecord,   // the name is not (exactly) in the key file: nothing saved
  kResponseFileFull,  // the file would grow past its last record number: nothing saved
  kNoResponseFile,    // the response file can be neither opened nor created
};

// Appends a finished test's chain to the response file at consecutive
// record numbers and links it behind the student's earlier responses; the
// details file gets the test's details at the same record numbers, in the
// same transaction, and the versions file the test's version when it does
// not hold it yet (version none: nothing recorded). A details or versions
// file that can be neither opened nor created leaves the test's details or
// version unknown; the test is saved. The caller tells
// the student about a test that was not saved (TellUnsaved), once the
// directory's lock is let go.
SaveOutcome SaveResponses(platform::FileSystem& fs, itemdb::ItemDb& db, StudentState& st,
                          ResponseChain& chain, const TestDetails& details,
                          const SectionVersion* version = nullptr);
// What the student is told of a save that kept nothing: a full response
// file is a notice; a response file that cannot be opened ends the run
// (common::ExitRequest).
void TellUnsaved(screen::Screen& s, SaveOutcome outcome);

// Stores code for question (counted from 1) in the node that covers it;
// a question that no node covers is ignored.
void SetAnswer(std::int16_t question, ResponseChain chain, std::uint8_t code);
// The code stored for question, or 'U' when no node covers it.
void GetAnswer(std::int16_t question, ResponseChain chain, std::uint8_t& code);

}  // namespace qeb::students

#include "students/student_file.h"

#include "common/exit_request.h"
#include "itemdb/key_file.h"
#include "platform/io_error.h"
#include "screen/screen_primitives.h"
#include "storage/data_file.h"
#include "storage/write_transaction.h"
#include "students/response_walk.h"
#include "students/student_notice.h"

namespace qeb::students {

namespace {

// The node that holds question's answer, and the answer's index in it.
ResponseNode* NodeCovering(std::int16_t question, ResponseChain chain, int& index) {
  for (ResponseNode* node = chain; node != nullptr; node = node->Next) {
    const int offset = question - node->Record.QuestionBase;
    if (offset >= 1 && offset <= kAnswersPerRecord) {
      index = offset - 1;
      return node;
    }
  }
  return nullptr;
}

std::int32_t ChainLength(ResponseChain chain) {
  std::int32_t count = 0;
  for (ResponseNode* node = chain; node != nullptr; node = node->Next) ++count;
  return count;
}

// The student's record number, found under the exact name only: a longer
// key that merely begins with the name belongs to another student.
std::int16_t StudentRecordOf(itemdb::KeyFile& kf, const std::string& name) {
  if (name.empty()) return kNoRecord;
  const itemdb::KeySearchResult found = kf.KeySearch(itemdb::KeySearchMode::kFind, name);
  return found.outcome == itemdb::KeySearchOutcome::kFound ? found.record : kNoRecord;
}

// The record the student's next test is linked behind: the last record
// reached by walking the chain from its first record, or kNoRecord for a
// student without one. The walk, not LastResponse alone, decides: a chain
// damaged before (a response file emptied while the student file was kept,
// a link cut short) gets its new test behind its last good record, never
// linked to a record that is not the student's or to one of its own.
std::int16_t ChainTail(platform::RecordFile& file, const StudentRecord& student) {
  std::int16_t tail = kNoRecord;
  WalkResponseChain(file, student.FirstResponse,
                    [&tail](std::int16_t recNo, const ResponseRecord&) { tail = recNo; });
  return tail;
}

// The details file opened (or made) for a save; false when neither works,
// and the test is saved without its details.
bool OpenDetailsFile(platform::FileSystem& fs, platform::RecordFile& details) {
  details.Assign(fs, kDetailsFileName, kDetailsEntrySize);
  return storage::TryOpenOrCreateDataFile(fs, details) == platform::kIoOk;
}

// Writes the chain behind the response file's last record and links it to
// the student's earlier responses; the student record is the transaction's
// commit write, and the details entries of the new records (and a version
// not recorded yet) are written before the records themselves. Nothing is written when there is no
// student record to link to, or when the file would grow past its last
// record number.
SaveOutcome AppendAndLink(storage::WriteTransaction& tx, platform::FileSystem& fs, itemdb::ItemDb& db,
                          StudentState& st, ResponseChain chain, const TestDetails& testDetails,
                          const SectionVersion* version, platform::RecordFile& file) {
  std::int32_t next = file.Size();
  const std::int16_t studentRec = StudentRecordOf(db.keyFile, st.StudentBuffer.Name);
  // A key past the end of the student file has no record to link to.
  if (studentRec == kNoRecord || studentRec >= st.StudentFile.Size()) return SaveOutcome::kNoStudentRecord;
  // Record numbers are 16-bit: a chain that would pass the last one is not
  // saved at all, rather than partly or at wrapped numbers.
  if (next + ChainLength(chain) > kMaxRecords) return SaveOutcome::kResponseFileFull;

  // The stored record is read again so that the buffer mirrors the file.
  ReadStudentRecord(st, studentRec);
  StudentRecord& student = st.StudentBuffer;
  const std::int16_t tail = ChainTail(file, student);

  const std::int32_t first = next;
  ResponseNode* last = chain;
  for (ResponseNode* node = chain; node != nullptr; node = node->Next) {
    node->RecNo = static_cast<std::int16_t>(next);
    ++next;
    node->Record.NextRecord = node->Next != nullptr ? static_cast<std::int16_t>(next) : kNoRecord;
    last = node;
  }
  if (tail == kNoRecord) student.FirstResponse = chain->RecNo;
  student.LastResponse = last->RecNo;

  // A details file shorter than the response file gets blank entries up to
  // the new records: the details of those older tests stay unknown.
  platform::RecordFile details;
  const bool withDetails = OpenDetailsFile(fs, details);
  const std::int32_t blankFrom = withDetails ? std::min(details.Size(), first) : first;

  // Everything the save writes is announced before its first write, so
  // that one sync of the journal covers it all.
  if (withDetails) tx.WillWrite(details, blankFrom, next - blankFrom);
  // A version already recorded (the common save) writes nothing there.
  VersionAppend versionAppend;
  if (version != nullptr) versionAppend.Announce(tx, fs, {*version});
  tx.WillWrite(file, first, next - first);
  if (tail != kNoRecord) tx.WillWrite(file, tail, 1);
  const StudentBytes linked = PackStudent(student);
  tx.CommitWith(st.StudentFile, studentRec, linked.data());

  versionAppend.Write();
  if (withDetails) {
    const DetailsBytes blank{};
    details.Seek(blankFrom);
    for (std::int32_t entry = blankFrom; entry < first; ++entry) details.Write(blank.data());
    for (ResponseNode* node = chain; node != nullptr; node = node->Next)
      details.Write(PackDetails(testDetails, node->Record).data());
    details.Close();
  }
  for (ResponseNode* node = chain; node != nullptr; node = node->Next)
    WriteResponseRecord(file, node->RecNo, node->Record);
  if (tail != kNoRecord) {
    ResponseRecord previous = ReadResponseRecord(file, tail);
    previous.NextRecord = chain->RecNo;
    WriteResponseRecord(file, tail, previous);
  }
  return SaveOutcome::kSaved;
}

int TryOpenResponseFile(platform::FileSystem& fs, platform::RecordFile& file) {
  file.Assign(fs, kResponseFileName, kResponseRecordSize);
  return storage::TryOpenOrCreateDataFile(fs, file);
}

[[noreturn]] void EndForTheResponseFile(screen::Screen& s) {
  screen::WriteAt(s, kNoticeColumn, kNoticeRow, "Cannot open or create the Response file.");
  screen::WaitAnyKey(s);
  throw common::ExitRequest{};
}

}  // namespace

void OpenStudentFile(platform::FileSystem& fs, StudentState& st) {
  platform::RecordFile& file = st.StudentFile;
  file.Assign(fs, kStudentFileName, kStudentRecordSize);
  storage::OpenOrCreateDataFile(fs, file);
}

void OpenResponseFile(screen::Screen& s, platform::FileSystem& fs, platform::RecordFile& file) {
  if (TryOpenResponseFile(fs, file) == platform::kIoOk) return;
  EndForTheResponseFile(s);
}

void EnsureResponseFile(screen::Screen& s, platform::FileSystem& fs) {
  platform::RecordFile file;
  OpenResponseFile(s, fs, file);
  file.Close();
}

std::int32_t RecordsOfTest(int slots) {
  return slots <= 0 ? 0 : (slots + kAnswersPerRecord - 1) / kAnswersPerRecord;
}

bool ResponseFileCanTake(platform::FileSystem& fs, storage::DataDirectory* dir, std::int32_t records) {
  storage::ReadHold hold(dir);
  platform::RecordFile file;
  file.Assign(fs, kResponseFileName, kResponseRecordSize);
  if (file.TryOpenReadOnly() != platform::kIoOk) return true;
  std::int32_t size = 0;
  const int e = file.TrySize(size);
  file.TryClose();
  return e != platform::kIoOk || size + records <= kMaxRecords;
}

void ReadStudentRecord(StudentState& st, std::int16_t recNo) {
  StudentBytes bytes{};
  st.StudentFile.Seek(recNo);
  st.StudentFile.Read(bytes.data());
  st.StudentBuffer = UnpackStudent(bytes);
}

void WriteStudentRecord(StudentState& st, std::int16_t recNo) {
  const StudentBytes bytes = PackStudent(st.StudentBuffer);
  st.StudentFile.Seek(recNo);
  st.StudentFile.Write(bytes.data());
}

ResponseRecord ReadResponseRecord(platform::RecordFile& file, std::int16_t recNo) {
  ResponseBytes bytes{};
  file.Seek(recNo);
  file.Read(bytes.data());
  return UnpackResponse(bytes);
}

void WriteResponseRecord(platform::RecordFile& file, std::int16_t recNo, const ResponseRecord& record) {
  const ResponseBytes bytes = PackResponse(record);
  file.Seek(recNo);
  file.Write(bytes.data());
}

SaveOutcome SaveResponses(platform::FileSystem& fs, itemdb::ItemDb& db, StudentState& st,
                          ResponseChain& chain, const TestDetails& details, const SectionVersion* version) {
  if (chain == nullptr) return SaveOutcome::kSaved;
  // Record numbers come from the files as they are under the lock, so that
  // two tests saved at the same moment never share one; the journal leaves
  // the old chain or the new one, never a part of it.
  storage::WriteTransaction tx(fs, st.Directory);
  platform::RecordFile file;
  if (TryOpenResponseFile(fs, file) != platform::kIoOk) return SaveOutcome::kNoResponseFile;
  const SaveOutcome outcome = AppendAndLink(tx, fs, db, st, chain, details, version, file);
  file.Close();
  // The commit point: once it returns, the test survives a crash.
  tx.Commit();
  return outcome;
}

void TellUnsaved(screen::Screen& s, SaveOutcome outcome) {
  if (outcome == SaveOutcome::kNoResponseFile) EndForTheResponseFile(s);
  if (outcome == SaveOutcome::kResponseFileFull) ShowNotice(s, kResponseFileFull);
}

void SetAnswer(std::int16_t question, ResponseChain chain, std::uint8_t code) {
  int index = 0;
  if (ResponseNode* node = NodeCovering(question, chain, index)) {
    node->Record.Answers[static_cast<std::size_t>(index)] = code;
  }
}

void GetAnswer(std::int16_t question, ResponseChain chain, std::uint8_t& code) {
  int index = 0;
  const ResponseNode* node = NodeCovering(question, chain, index);
  code = node != nullptr ? node->Record.Answers[static_cast<std::size_t>(index)] : kUncovered;
}

}  // namespace qeb::students

/*
 * Checks the student and response files. It covers creating them and reporting failures, and how
 * SaveResponses appends a test's records, links them behind the student's earlier tests and
 * records the student's first and last response. It also covers the details file kept beside the
 * responses, chains damaged before a save, the record number limit, and where SetAnswer and
 * GetAnswer place answers. Most tests write files into a rig's directory before Open. They then
 * drive the code through the rig's machine and read the files back byte for byte with the helpers
 * below.
 */
#include "students/student_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/exit_request.h"
#include "platform/io_error.h"
#include "student_bytes.h"
#include "support/qeb_rig.h"

namespace qeb::students {
namespace {

using support::QebRig;
using testing::Bytes;
using testing::Student;

// n response records of some earlier student, each its own one-record test.
std::string OtherResponses(int n) {
  // The records keep their default fields apart from the name; record 4 of these is later expected
  // to still end its chain with -1.
  std::string bytes;
  for (int i = 0; i < n; ++i) {
    ResponseRecord record;
    record.Name = "BOB ROY";
    bytes += Bytes(record);
  }
  return bytes;
}

// Returns the nodes in the order of bases, taken from pool; the caller must give them back with
// FreeResponseChain on the same pool.
ResponseChain Chain(ResponseNodePool& pool, std::vector<std::int16_t> bases) {
  ResponseChain chain = nullptr;
  ResponseNode** tail = &chain;
  for (std::int16_t base : bases) {
    *tail = NewResponseNode(pool);
    (*tail)->Record.Name = "ANN LEE";
    (*tail)->Record.SectionKey = "SEC1";
    (*tail)->Record.QuestionBase = base;
    // The tail points at the Next field of the node just added, so the first node and the later
    // ones are appended by the same step.
    tail = &(*tail)->Next;
  }
  return chain;
}

// Reads the whole file on each call and unpacks the fixed-size slice at recNo; recNo must name a
// record the file holds.
ResponseRecord ResponseAt(const QebRig& rig, int recNo) {
  const std::string file = rig.dir.ReadFile(kResponseFileName);
  ResponseBytes bytes{};
  std::copy_n(file.begin() + recNo * static_cast<int>(kResponseRecordSize), kResponseRecordSize,
              bytes.begin());
  return UnpackResponse(bytes);
}

// Works the same way as ResponseAt, on the student file.
StudentRecord StudentAt(const QebRig& rig, int recNo) {
  const std::string file = rig.dir.ReadFile(kStudentFileName);
  StudentBytes bytes{};
  std::copy_n(file.begin() + recNo * static_cast<int>(kStudentRecordSize), kStudentRecordSize, bytes.begin());
  return UnpackStudent(bytes);
}

// A partial record left at the end is not counted, because of the integer division.
std::size_t ResponseCount(const QebRig& rig) {
  return rig.dir.ReadFile(kResponseFileName).size() / kResponseRecordSize;
}

// BOB ROY is student 0 and ANN LEE student 1: their keys and records.
support::DataSetPlan AnnLee() {
  // The key file maps each name to its student record number.
  support::DataSetPlan plan;
  plan.otherKeys = {{"BOB ROY", 0}, {"ANN LEE", 1}};
  return plan;
}

// The files are written before Open so that Open finds them. The five records of the other student
// mean that a new test starts at record 5.
struct SaveRig : QebRig {
  SaveRig() : QebRig(AnnLee()) {
    dir.WriteFile(kStudentFileName, Bytes(Student("BOB ROY")) + Bytes(Student("ANN LEE")));
    dir.WriteFile(kResponseFileName, OtherResponses(5));
    Open();
    // ReadStudentRecord needs the files that Open opened, so it comes after it; ANN LEE is then
    // signed on as record 1.
    ReadStudentRecord(q.students, 1);
    q.students.CurrentStudent = true;
    q.students.CurrentRecord = 1;
  }
};

TEST(StudentFile, IsCreatedEmptyWhenMissingAndKeptWhenPresent) {
  QebRig fresh{support::DataSetPlan{}};
  fresh.Open();
  EXPECT_TRUE(fresh.dir.Exists(kStudentFileName));
  EXPECT_EQ(fresh.q.students.StudentFile.Size(), 0);

  QebRig kept{support::DataSetPlan{}};
  kept.dir.WriteFile(kStudentFileName, Bytes(Student("ANN LEE")));
  kept.Open();
  // Size counts records, so one record's bytes give 1.
  EXPECT_EQ(kept.q.students.StudentFile.Size(), 1);
}

TEST(StudentFile, AFailedCreateIsAnIoError) {
  QebRig rig{support::DataSetPlan{}};
  // The item database is opened first, so the fault hook below can only fail the student file's
  // open.
  itemdb::OpenItemDb(rig.q.db);
  rig.pc.machine.files.SetFaultHook([](const platform::FileOp& op) {
    return op.kind == platform::FileOpKind::kOpen && op.name == kStudentFileName ? platform::kAccessDenied
                                                                                 : 0;
  });
  EXPECT_THROW(OpenStudentFile(rig.q.m.files, rig.q.students), platform::IoError);
}

TEST(ResponseFile, EnsureCreatesItEmptyAndLeavesItClosed) {
  QebRig rig{support::DataSetPlan{}};
  rig.Open();
  const int handles = rig.pc.machine.files.OpenHandleCount();
  EnsureResponseFile(rig.q.screen, rig.q.m.files);
  EXPECT_EQ(rig.dir.ReadFile(kResponseFileName), "");
  // An unchanged handle count shows the file was closed again after it was created.
  EXPECT_EQ(rig.pc.machine.files.OpenHandleCount(), handles);

  rig.dir.WriteFile(kResponseFileName, OtherResponses(2));
  EnsureResponseFile(rig.q.screen, rig.q.m.files);
  EXPECT_EQ(ResponseCount(rig), 2u);
}

TEST(ResponseFile, NeitherOpenNorCreateTellsTheStudentAndEndsTheProgram) {
  QebRig rig{support::DataSetPlan{}};
  rig.Open();
  rig.pc.machine.files.SetFaultHook([](const platform::FileOp& op) {
    return op.kind == platform::FileOpKind::kOpen && op.name == kResponseFileName ? platform::kAccessDenied
                                                                                  : 0;
  });
  // The snapshot is taken while the report waits for a key; the x is the key that ends the wait
  // before the ExitRequest.
  rig.Type("<SNAP:report>x");
  EXPECT_THROW(EnsureResponseFile(rig.q.screen, rig.q.m.files), common::ExitRequest);
  EXPECT_EQ(platform::ScreenRow(rig.Snap("report"), 21).substr(2, 40),
            "Cannot open or create the Response file.");
  EXPECT_NE(platform::ScreenRow(rig.Snap("report"), 23).find("Press any key to continue ..."),
            std::string::npos);
}

TEST(SaveResponses, AppendsTheFirstTestAndLinksTheStudentToIt) {
  SaveRig rig;
  ResponseChain chain = Chain(rig.q.students.ResponsePool, {0, 66});
  SetAnswer(1, chain, '1');
  SetAnswer(67, chain, 'B');
  // Trace: the file holds records 0 to 4, so the two nodes become records 5 and 6. Record 5 links
  // to 6 and record 6 ends with -1. Student 1 gets FirstResponse 5 and LastResponse 6.
  SaveResponses(rig.q.m.files, rig.q.db, rig.q.students, chain, {});

  ASSERT_EQ(ResponseCount(rig), 7u);
  EXPECT_EQ(chain->RecNo, 5);
  EXPECT_EQ(chain->Next->RecNo, 6);
  const ResponseRecord first = ResponseAt(rig, 5);
  const ResponseRecord second = ResponseAt(rig, 6);
  EXPECT_EQ(first.NextRecord, 6);
  EXPECT_EQ(first.QuestionBase, 0);
  EXPECT_EQ(first.Answers[0], '1');
  EXPECT_EQ(second.NextRecord, -1);
  EXPECT_EQ(second.QuestionBase, 66);
  EXPECT_EQ(second.Answers[0], 'B');
  EXPECT_EQ(second.SectionKey, "SEC1");

  const StudentRecord stored = StudentAt(rig, 1);
  EXPECT_EQ(stored.FirstResponse, 5);
  EXPECT_EQ(stored.LastResponse, 6);
  EXPECT_EQ(rig.q.students.StudentBuffer.LastResponse, 6);
  EXPECT_EQ(StudentAt(rig, 0).FirstResponse, -1) << "the other student's record is left alone";
  EXPECT_EQ(ResponseAt(rig, 4).NextRecord, -1) << "earlier records are left alone";
  FreeResponseChain(rig.q.students.ResponsePool, chain);
}

TEST(SaveResponses, ExtendsTheChainOfEarlierTests) {
  SaveRig rig;
  ResponseChain first = Chain(rig.q.students.ResponsePool, {0, 66});
  // This first save writes records 5 and 6; the two records appended next become 7 and 8.
  SaveResponses(rig.q.m.files, rig.q.db, rig.q.students, first, {});
  // Two records of other students come in between.
  rig.dir.WriteFile(kResponseFileName, rig.dir.ReadFile(kResponseFileName) + OtherResponses(2));

  ResponseChain next = Chain(rig.q.students.ResponsePool, {0});
  // The new record is 9, and record 6's link is rewritten from -1 to 9. FirstResponse stays 5 and
  // LastResponse becomes 9, for ten records in all.
  SaveResponses(rig.q.m.files, rig.q.db, rig.q.students, next, {});
  ASSERT_EQ(ResponseCount(rig), 10u);
  EXPECT_EQ(ResponseAt(rig, 9).NextRecord, -1);
  EXPECT_EQ(ResponseAt(rig, 6).NextRecord, 9);
  EXPECT_EQ(ResponseAt(rig, 5).NextRecord, 6);
  const StudentRecord stored = StudentAt(rig, 1);
  EXPECT_EQ(stored.FirstResponse, 5);
  EXPECT_EQ(stored.LastResponse, 9);
  FreeResponseChain(rig.q.students.ResponsePool, first);
  FreeResponseChain(rig.q.students.ResponsePool, next);
}

std::string DetailsOf(const QebRig& rig) {
  // A missing file reads as empty.
  return rig.dir.Exists(kDetailsFileName) ? rig.dir.ReadFile(kDetailsFileName) : std::string();
}

DetailsBytes EntryAt(const std::string& file, int entry) {
  DetailsBytes bytes{};
  // Entries have a fixed size, so entry n starts at n times kDetailsEntrySize.
  std::copy_n(file.begin() + entry * static_cast<int>(kDetailsEntrySize), kDetailsEntrySize, bytes.begin());
  return bytes;
}

// Whatever the details file held, the new records get their entries at
// their own numbers, entries of older records stay as they were, and a file
// too short for the new numbers gets blank (unknown) entries in between.
TEST(SaveResponses, WritesTheDetailsOfEveryRecordOfTheTestAtItsNumber) {
  const TestDetails details{1000, 1600, 77, "pupil7"};
  ResponseRecord older;
  older.Name = "BOB ROY";
  // The entry is packed against BOB ROY's record. DetailsFor gives a value only when it is asked
  // with a record the entry matches, which is how kept entries are told from blank ones.
  const DetailsBytes olderEntry = PackDetails({10, 20, 30, "bob"}, older);
  const std::string olderBytes(olderEntry.begin(), olderEntry.end());
  struct Case {
    const char* name;
    std::optional<std::string> before;  // none: no details file
    int keptEntries;                    // entries of older records that keep their details
  };
  // The torn case keeps its one whole entry, and the torn bytes after it count as unknown. The
  // file of x bytes matches no record, so none of its entries is kept.
  const std::vector<Case> cases = {
      {"no file", std::nullopt, 0},
      {"an empty file", "", 0},
      {"shorter than the responses", olderBytes + olderBytes, 2},
      {"with a torn end", olderBytes + "torn", 1},
      {"longer than the responses", std::string(9 * kDetailsEntrySize, 'x'), 0},
  };
  for (const Case& c : cases) {
    SaveRig rig;
    if (c.before) rig.dir.WriteFile(kDetailsFileName, *c.before);
    ResponseChain chain = Chain(rig.q.students.ResponsePool, {0, 66});
    SaveResponses(rig.q.m.files, rig.q.db, rig.q.students, chain, details);
    const std::string file = DetailsOf(rig);
    // Five older records plus the two new ones need at least seven entries.
    ASSERT_GE(file.size(), 7 * kDetailsEntrySize) << c.name;
    for (int entry = 0; entry < 5; ++entry)
      EXPECT_EQ(DetailsFor(EntryAt(file, entry), older).has_value(), entry < c.keptEntries)
          << c.name << entry;
    EXPECT_EQ(DetailsFor(EntryAt(file, 5), ResponseAt(rig, 5)), details) << c.name;
    EXPECT_EQ(DetailsFor(EntryAt(file, 6), ResponseAt(rig, 6)), details) << c.name;
    // The file never shrinks: one longer than seven entries keeps its length, and any other ends
    // at exactly seven.
    EXPECT_EQ(file.size(),
              c.before && c.before->size() > 7 * kDetailsEntrySize ? c.before->size() : 7 * kDetailsEntrySize)
        << c.name;
    FreeResponseChain(rig.q.students.ResponsePool, chain);
  }
}

// Linking a later test behind a record changes its NextRecord, and its
// entry must still be its own; the details go to the disk before the
// records they describe.
TEST(SaveResponses, DetailsOfALinkedRecordStayAndGoFirst) {
  SaveRig rig;
  ResponseChain first = Chain(rig.q.students.ResponsePool, {0});
  SaveResponses(rig.q.m.files, rig.q.db, rig.q.students, first, {1, 2, 3, "a"});
  std::vector<std::string> writes;
  // The hook returns 0, so it only watches writes and fails none. Writes to the journal and lock
  // files are left out of the list.
  rig.pc.machine.files.SetFaultHook([&writes](const platform::FileOp& op) {
    if (op.kind == platform::FileOpKind::kWrite && op.name != "QEB~JNL.DAT" && op.name != "QEB~LCK.DAT")
      writes.push_back(op.name);
    return 0;
  });
  ResponseChain next = Chain(rig.q.students.ResponsePool, {0});
  // One new record, 6, is written, and record 5 is rewritten because its link now points to 6.
  // That makes the two response file writes, between the details write and the student write.
  SaveResponses(rig.q.m.files, rig.q.db, rig.q.students, next, {4, 5, 6, "b"});
  rig.pc.machine.files.SetFaultHook(nullptr);
  EXPECT_EQ(writes, (std::vector<std::string>{kDetailsFileName, kResponseFileName, kResponseFileName,
                                              kStudentFileName}));
  EXPECT_EQ(ResponseAt(rig, 5).NextRecord, 6);
  const std::string file = DetailsOf(rig);
  EXPECT_EQ(DetailsFor(EntryAt(file, 5), ResponseAt(rig, 5)), (TestDetails{1, 2, 3, "a"}));
  EXPECT_EQ(DetailsFor(EntryAt(file, 6), ResponseAt(rig, 6)), (TestDetails{4, 5, 6, "b"}));
  FreeResponseChain(rig.q.students.ResponsePool, first);
  FreeResponseChain(rig.q.students.ResponsePool, next);
}

TEST(SaveResponses, ADetailsFileThatCannotBeOpenedLeavesOnlyTheDetailsUnknown) {
  SaveRig rig;
  rig.pc.machine.files.SetFaultHook([](const platform::FileOp& op) {
    // Only the details file's open fails; the test expects the response and student writes to go
    // ahead without it.
    return op.kind == platform::FileOpKind::kOpen && op.name == kDetailsFileName ? platform::kAccessDenied
                                                                                 : 0;
  });
  ResponseChain chain = Chain(rig.q.students.ResponsePool, {0});
  SaveResponses(rig.q.m.files, rig.q.db, rig.q.students, chain, {1, 2, 3, "a"});
  EXPECT_EQ(ResponseCount(rig), 6u);
  EXPECT_EQ(StudentAt(rig, 1).LastResponse, 5);
  EXPECT_FALSE(rig.dir.Exists(kDetailsFileName));
  FreeResponseChain(rig.q.students.ResponsePool, chain);
}

// A chain damaged before this save: the new test goes behind the last
// record the chain really reaches, so that nothing is lost, no record is
// linked to itself and the save never reads past the end of the file.
struct DamagedChainCase {
  // PrintTo and the instantiation's name generator both use this name.
  const char* name;
  std::vector<std::int16_t> links;  // NextRecord of each record in the response file
  std::int16_t first, last;         // the student's FirstResponse and LastResponse
  std::vector<std::int16_t> after;  // the chain from FirstResponse after one more one-record test
};

// gtest prints a failing parameter through this function, so a failure shows the case name.
void PrintTo(const DamagedChainCase& c, std::ostream* os) {
  *os << c.name;
}

class SaveOnADamagedChain : public ::testing::TestWithParam<DamagedChainCase> {};

TEST_P(SaveOnADamagedChain, LinksTheTestBehindTheLastGoodRecord) {
  const DamagedChainCase& c = GetParam();
  SaveRig rig;
  std::string responses;
  // The response file is replaced whole, and every record gets the link its case gives.
  for (std::int16_t link : c.links) {
    ResponseRecord record;
    record.Name = "ANN LEE";
    record.NextRecord = link;
    responses += Bytes(record);
  }
  rig.dir.WriteFile(kResponseFileName, responses);
  StudentRecord ann = Student("ANN LEE");
  ann.FirstResponse = c.first;
  ann.LastResponse = c.last;
  // SaveRig read ANN LEE before this rewrite, so her buffer still holds the -1 links. The expected
  // chains appear only if the save takes her links from the file.
  rig.dir.WriteFile(kStudentFileName, Bytes(Student("BOB ROY")) + Bytes(ann));

  ResponseChain chain = Chain(rig.q.students.ResponsePool, {0});
  SaveResponses(rig.q.m.files, rig.q.db, rig.q.students, chain, {});
  // The new one-record test is appended after every existing record, so its number is the old
  // record count.
  const std::int16_t added = static_cast<std::int16_t>(c.links.size());
  EXPECT_EQ(chain->RecNo, added);
  std::vector<std::int16_t> walked;
  const StudentRecord stored = StudentAt(rig, 1);
  // The walk stops after 20 steps, so a loop left by the save fails the comparison instead of
  // hanging the test.
  for (std::int16_t at = stored.FirstResponse; at != -1 && walked.size() < 20;
       at = ResponseAt(rig, at).NextRecord)
    walked.push_back(at);
  EXPECT_EQ(walked, c.after);
  EXPECT_EQ(stored.LastResponse, added);
  FreeResponseChain(rig.q.students.ResponsePool, chain);
}

// Some traces. Loop {1, 0} walks 0 and 1, then meets 0 again, so the test goes behind 1.
// LastBeforeTheEnd reaches 2 even though LastResponse says 1, so the test goes behind 2 and
// becomes record 3. FirstPastTheEnd has one record, so the test becomes record 1 and also becomes
// the student's first response.
INSTANTIATE_TEST_SUITE_P(
    SaveResponses, SaveOnADamagedChain,
    ::testing::Values(DamagedChainCase{"sound", {1, -1}, 0, 1, {0, 1, 2}},
                      // The teacher emptied the response file and kept the students.
                      DamagedChainCase{"ResponseFileEmptied", {}, 3, 4, {0}},
                      DamagedChainCase{"ResponseFileEmptiedLastFallsOnTheNewTest", {}, 0, 0, {0}},
                      DamagedChainCase{"LastPastTheEnd", {1, -1}, 0, 40, {0, 1, 2}},
                      DamagedChainCase{"LastBeforeTheEnd", {1, 2, -1}, 0, 1, {0, 1, 2, 3}},
                      DamagedChainCase{"LinkPastTheEnd", {1, 9}, 0, 9, {0, 1, 2}},
                      DamagedChainCase{"NegativeLink", {1, -7}, 0, 1, {0, 1, 2}},
                      DamagedChainCase{"Loop", {1, 0}, 0, 1, {0, 1, 2}},
                      DamagedChainCase{"FirstPastTheEnd", {-1}, 5, 5, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveResponses, SavesNothingForANameNotExactlyInTheKeyFile) {
  // ANN L is no key, but a find stops inside ANN LEE and would name her record.
  for (const std::string name : {"CARL DOE", "ANN L"}) {
    SaveRig rig;
    // Only the buffer's name changes; the save looks the name up in the key file and needs it
    // there exactly.
    rig.q.students.StudentBuffer.Name = name;
    ResponseChain chain = Chain(rig.q.students.ResponsePool, {0});
    EXPECT_EQ(SaveResponses(rig.q.m.files, rig.q.db, rig.q.students, chain, {}),
              SaveOutcome::kNoStudentRecord)
        << name;
    // Nothing is appended, and ANN LEE's stored record keeps its -1.
    EXPECT_EQ(ResponseCount(rig), 5u) << name;
    EXPECT_EQ(StudentAt(rig, 1).FirstResponse, -1) << name;
    FreeResponseChain(rig.q.students.ResponsePool, chain);
  }
}

TEST(SaveResponses, AFileThatWouldPassTheLastRecordNumberSavesNothing) {
  SaveRig rig;
  // kMaxRecords - 1 records plus a two-record test would pass the highest record number,
  // kMaxRecords - 1. The save refuses the whole test rather than part of it.
  rig.dir.WriteFile(kResponseFileName, OtherResponses(kMaxRecords - 1));
  ResponseChain chain = Chain(rig.q.students.ResponsePool, {0, 66});
  // The snapshot is taken while TellUnsaved waits; the x is the key that takes its message away.
  rig.Type("<SNAP:full>x");
  const SaveOutcome outcome = SaveResponses(rig.q.m.files, rig.q.db, rig.q.students, chain, {});
  EXPECT_EQ(outcome, SaveOutcome::kResponseFileFull);
  EXPECT_EQ(ResponseCount(rig), static_cast<std::size_t>(kMaxRecords - 1));
  EXPECT_EQ(StudentAt(rig, 1).FirstResponse, -1);
  TellUnsaved(rig.q.screen, outcome);
  EXPECT_NE(platform::ScreenRow(rig.Snap("full"), 21).find(kResponseFileFull), std::string::npos);
  EXPECT_EQ(rig.Row(21), std::string(80, ' ')) << "the message goes once a key is pressed";

  // One record fewer and the chain ends exactly on record 32766.
  rig.dir.WriteFile(kResponseFileName, OtherResponses(kMaxRecords - 2));
  // kMaxRecords - 2 records plus two new ones fill exactly kMaxRecords records.
  EXPECT_EQ(SaveResponses(rig.q.m.files, rig.q.db, rig.q.students, chain, {}), SaveOutcome::kSaved);
  EXPECT_EQ(ResponseCount(rig), static_cast<std::size_t>(kMaxRecords));
  EXPECT_EQ(StudentAt(rig, 1).LastResponse, 32766);
  FreeResponseChain(rig.q.students.ResponsePool, chain);
}

TEST(SaveResponses, AFailedWriteIsAnIoError) {
  SaveRig rig;
  rig.pc.machine.files.SetFaultHook([](const platform::FileOp& op) {
    return op.kind == platform::FileOpKind::kWrite && op.name == kResponseFileName ? platform::kDiskWriteError
                                                                                   : 0;
  });
  ResponseChain chain = Chain(rig.q.students.ResponsePool, {0});
  // The chain is still freed after the throw, since its nodes belong to the pool.
  EXPECT_THROW(SaveResponses(rig.q.m.files, rig.q.db, rig.q.students, chain, {}), platform::IoError);
  FreeResponseChain(rig.q.students.ResponsePool, chain);
}

TEST(Answers, AreStoredInTheNodeThatCoversTheQuestion) {
  ResponseNodePool pool;
  // Each node holds 66 answers: base 0 covers questions 1 to 66, and base 66 covers 67 to 132.
  ResponseChain chain = Chain(pool, {0, 66});
  struct Case {
    std::int16_t question;
    std::uint8_t code;
  };
  for (const Case& c : std::vector<Case>{{1, 'A'}, {66, '1'}, {67, 'S'}, {132, '2'}})
    SetAnswer(c.question, chain, c.code);
  // Questions 0 and 133 fall under neither node, so both writes change nothing.
  SetAnswer(0, chain, 'X');  // covered by no node: ignored
  SetAnswer(133, chain, 'X');

  EXPECT_EQ(chain->Record.Answers[0], 'A');
  EXPECT_EQ(chain->Record.Answers[65], '1');
  EXPECT_EQ(chain->Next->Record.Answers[0], 'S');
  EXPECT_EQ(chain->Next->Record.Answers[65], '2');

  // GetAnswer gives U for a question no node covers, including a negative one. A covered question
  // that was never set reads as a blank, as question 2 shows.
  const std::vector<std::pair<std::int16_t, std::uint8_t>> expected = {
      {1, 'A'}, {2, ' '}, {66, '1'}, {67, 'S'}, {132, '2'}, {0, 'U'}, {133, 'U'}, {-5, 'U'}};
  for (const auto& [question, code] : expected) {
    std::uint8_t got = 0;
    GetAnswer(question, chain, got);
    EXPECT_EQ(got, code) << "question " << question;
  }
  std::uint8_t none = 0;
  // A null chain covers nothing, so the answer is U.
  GetAnswer(1, nullptr, none);
  EXPECT_EQ(none, 'U');
  FreeResponseChain(pool, chain);
}

}  // namespace
}  // namespace qeb::students

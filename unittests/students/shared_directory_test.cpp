// Two terminals on one data directory, as a new user tried it: both reach
// "Do you wish to add ...? (Y/N)" with the key pages of their last look
// cached, both answer Y, one after the other. Every name keeps its key and
// its own record, and tests saved by both land in separate records.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "itemdb/key_file.h"
#include "platform/file_system.h"
#include "storage/data_directory.h"
#include "storage/rollback_journal.h"
#include "students/question_versions.h"
#include "students/sign_on.h"
#include "students/student_file.h"
#include "students/test_details.h"
#include "support/qeb_rig.h"

namespace qeb::students {
namespace {

// One terminal: its own machine and program state on the shared directory.
struct Terminal {
  explicit Terminal(const std::string& dir) : pc(dir) {
    itemdb::OpenItemDb(q.db);
    OpenStudentFile(q.m.files, q.students);
    q.m.files.SetFlushesReachDisk(false);  // the order of writes is tested, not the disk
    q.directory.emplace(q.m.files);
    q.db.keyFile.Follow(&*q.directory);
    q.students.Directory = &*q.directory;
  }
  // Signs name on, caches its key pages, and leaves the question unanswered
  // until Answer.
  void Look(const std::string& last) {
    q.students.FirstName = "ANN";
    q.students.LastName = last;
    q.students.StudentName = "ANN " + last;
    q.db.keyFile.KeySearch(itemdb::KeySearchMode::kFind, q.students.StudentName);
  }
  void AnswerYes() {
    pc.keys.Type("y<CR>");
    AskAddStudent(q.screen, q.db, q.students);
  }
  void SaveATest(const SectionVersion* version = nullptr) {
    ResponseChain chain = NewResponseNode(q.students.ResponsePool);
    chain->Record.Name = q.students.StudentName;
    chain->Record.SectionKey = "SEC1";
    SaveResponses(q.m.files, q.db, q.students, chain, {}, version);
  }
  platform::HeadlessMachine pc;
  Qeb q{pc.machine};
};

std::int16_t Find(Terminal& t, const std::string& name) {
  const std::int16_t recNo = t.q.db.keyFile.KeySearch(itemdb::KeySearchMode::kFind, name).record;
  return t.q.db.keyFile.KeyCurrentKey() == name ? recNo : -1;
}

TEST(SharedDirectory, TwoTerminalsAddingAtTheSameMomentLoseNoStudent) {
  support::DataSetPlan plan;
  plan.words = {"TEST"};
  support::QebRig setup(plan);
  Terminal one(setup.dir.path());
  Terminal two(setup.dir.path());
  constexpr int kRounds = 8;
  for (int round = 0; round < kRounds; ++round) {
    const std::string a = "A" + std::string(1, static_cast<char>('A' + round));
    const std::string b = "B" + std::string(1, static_cast<char>('A' + round));
    one.Look(a);
    two.Look(b);
    one.AnswerYes();
    two.AnswerYes();
    ASSERT_TRUE(one.q.students.CurrentStudent && two.q.students.CurrentStudent);
    EXPECT_NE(one.q.students.CurrentRecord, two.q.students.CurrentRecord);
    one.SaveATest();
    two.SaveATest();
  }
  const std::string students = setup.dir.ReadFile(kStudentFileName);
  ASSERT_EQ(students.size(), 2 * kRounds * kStudentRecordSize);
  std::set<std::int16_t> responses;
  for (int round = 0; round < kRounds; ++round)
    for (const std::string last : {"A", "B"}) {
      const std::string name = "ANN " + last + std::string(1, static_cast<char>('A' + round));
      for (Terminal* t : {&one, &two}) {
        const std::int16_t recNo = Find(*t, name);
        ASSERT_NE(recNo, -1) << name << " lost its key";
        EXPECT_EQ(students.substr(static_cast<std::size_t>(recNo) * kStudentRecordSize + 1, name.size()),
                  name);
        ReadStudentRecord(t->q.students, recNo);
        EXPECT_EQ(t->q.students.StudentBuffer.FirstResponse, t->q.students.StudentBuffer.LastResponse);
        responses.insert(t->q.students.StudentBuffer.LastResponse);
      }
    }
  EXPECT_EQ(responses.size(), 2u * kRounds);  // no two tests share a record
}

// Reads of the key file while a student signs on again: none when the key
// pages cached before are still current.
int KeyPageReads(Terminal& t, const std::string& name) {
  int reads = 0;
  t.q.m.files.SetFaultHook([&reads](const platform::FileOp& op) {
    if (op.kind == platform::FileOpKind::kRead && op.name == itemdb::kKeyFileName) ++reads;
    return 0;
  });
  Find(t, name);
  t.q.m.files.SetFaultHook(nullptr);
  return reads;
}

// A save by a student who has saved before makes the journal durable (its
// file, and its name, stay from the transactions before), then the details
// file, then the response file, then the student record, which commits:
// four syncs, each needed for a power cut to leave the old or the new test.
// A test on a version of its section that the versions file holds already
// adds none; only the first test on a new version adds the versions file's.
TEST(SharedDirectory, ASaveSyncsTheJournalTheDetailsTheResponsesAndTheStudent) {
  support::DataSetPlan plan;
  plan.words = {"TEST"};
  support::QebRig setup(plan);
  Terminal one(setup.dir.path());
  one.Look("LEE");
  one.AnswerYes();
  SectionVersion known, fresh;
  known.questions.resize(3);
  fresh.questions.resize(4);
  one.SaveATest(&known);
  std::vector<std::string> syncs;
  one.q.m.files.SetFaultHook([&syncs](const platform::FileOp& op) {
    if (op.kind == platform::FileOpKind::kSync) syncs.push_back(op.name);
    return 0;
  });
  one.SaveATest(&known);
  EXPECT_EQ(syncs, (std::vector<std::string>{storage::kJournalName, kDetailsFileName, kResponseFileName,
                                             kStudentFileName}));
  syncs.clear();
  one.SaveATest(&fresh);
  one.q.m.files.SetFaultHook(nullptr);
  EXPECT_EQ(syncs, (std::vector<std::string>{storage::kJournalName, kVersionsFileName, kDetailsFileName,
                                             kResponseFileName, kStudentFileName}));
  VersionsFile versions;
  versions.Read(one.q.m.files);
  EXPECT_EQ(versions.All().size(), 2u);
}

// A save advances the directory's change count, which tells the other
// terminals to drop the key pages they cached; the terminal that saved
// wrote nothing to the key file and keeps its own.
TEST(SharedDirectory, OwnSavesKeepTheKeyPagesCachedOthersDropThem) {
  support::DataSetPlan plan;
  plan.words = {"TEST"};
  support::QebRig setup(plan);
  Terminal one(setup.dir.path());
  Terminal two(setup.dir.path());
  one.Look("LEE");
  one.AnswerYes();
  two.Look("KIM");
  two.AnswerYes();
  Find(one, "ANN LEE");
  one.SaveATest();
  EXPECT_EQ(KeyPageReads(one, "ANN LEE"), 0);
  Find(two, "ANN KIM");
  one.SaveATest();
  EXPECT_GT(KeyPageReads(two, "ANN KIM"), 0);
}

}  // namespace
}  // namespace qeb::students

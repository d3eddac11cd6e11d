// Adding a student and saving a test, each stopped after its 1st, 2nd, ...
// write (no later write reaches a file), killed there or cut off from its
// power (what was not synced may be lost), then reopened by another program:
// the files are exactly as before the transaction or exactly as after it,
// the key tree is sound, every student key names a record of its name,
// every chain of responses runs to its LastResponse, and every details
// entry that is whole belongs to the response record of its number.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "itemdb/key_file.h"
#include "itemdb/key_walk.h"
#include "platform/io_error.h"
#include "storage/data_directory.h"
#include "storage/rollback_journal.h"
#include "student_bytes.h"
#include "students/sign_on.h"
#include "students/student_file.h"
#include "students/test_details.h"
#include "support/qeb_rig.h"
#include "support/stopped_machine.h"

namespace qeb::students {
namespace {

using testing::Bytes;
using testing::Student;

constexpr int kClassSize = 24;  // enough names to fill several key pages

std::string ClassMember(int i) {
  return "KIM L" + std::string(1, static_cast<char>('A' + i % 5)) + std::to_string(i);
}

support::DataSetPlan ClassPlan() {
  support::DataSetPlan plan;
  plan.words = {"TEST"};
  for (int i = 0; i < kClassSize; ++i)
    plan.otherKeys.emplace_back(ClassMember(i), static_cast<std::int16_t>(i));
  return plan;
}

// A class of students, one of whom (record 0) took a test before, in a
// directory shared through its lock; or a class that took no test yet and
// has no response file.
struct ClassRig : support::QebRig {
  explicit ClassRig(bool tookATest = true) : QebRig(ClassPlan()) {
    std::string students;
    for (int i = 0; i < kClassSize; ++i) students += Bytes(Student(ClassMember(i)));
    StudentRecord first = Student(ClassMember(0));
    if (tookATest) {
      first.FirstResponse = 0;
      first.LastResponse = 0;
      ResponseRecord earlier;
      earlier.Name = ClassMember(0);
      dir.WriteFile(kResponseFileName, Bytes(earlier));
    }
    dir.WriteFile(kStudentFileName, Bytes(first) + students.substr(kStudentRecordSize));
    Open();
    pc.machine.files.SetFlushesReachDisk(false);  // the order of writes is tested, not the disk
    q.directory.emplace(pc.machine.files);
    q.db.keyFile.Follow(&*q.directory);
    q.students.Directory = &*q.directory;
  }
  void SignedOnAs(const std::string& first, const std::string& last) {
    q.students.FirstName = first;
    q.students.LastName = last;
    q.students.StudentName = first + " " + last;
  }
  void SaveTestOf(int student, int nodes) {
    ReadStudentRecord(q.students, static_cast<std::int16_t>(student));
    ResponseChain chain = nullptr;
    ResponseNode** tail = &chain;
    for (int k = 0; k < nodes; ++k) {
      *tail = NewResponseNode(q.students.ResponsePool);
      (*tail)->Record.Name = ClassMember(student);
      (*tail)->Record.SectionKey = "SEC1";
      (*tail)->Record.QuestionBase = static_cast<std::int16_t>(66 * k);
      (*tail)->Record.Answers[0] = '1';
      tail = &(*tail)->Next;
    }
    SaveResponses(q.m.files, q.db, q.students, chain, {100, 160, 0xF1A9, "kim"});
  }
};

struct Transaction {
  const char* name;
  std::function<void(ClassRig&)> run;
  // Done first, whole: a transaction on the watched disk before the one
  // that is stopped, whose journal that one writes over.
  std::function<void(ClassRig&)> earlier = nullptr;
  bool classTookATest = true;
};

const Transaction kTransactions[] = {
    {"adding a student whose name splits an entry",
     [](ClassRig& rig) {
       rig.SignedOnAs("KIM", "LA77");
       rig.Type("y<CR>");
       FindOrAddStudent(rig.q.screen, rig.q.db, rig.q.students);
     }},
    {"saving the first test of a student", [](ClassRig& rig) { rig.SaveTestOf(3, 2); }},
    {"saving a test behind earlier ones", [](ClassRig& rig) { rig.SaveTestOf(0, 1); }},
    {"saving a test over the journal of a longer save", [](ClassRig& rig) { rig.SaveTestOf(0, 1); },
     [](ClassRig& rig) { rig.SaveTestOf(5, 3); }},
    // The files a first save writes are made after the journal: their
    // names are on the disk before the save commits into them.
    {"the first test of a class, saved into files made for it",
     [](ClassRig& rig) {
       EnsureResponseFile(rig.q.screen, rig.q.m.files);
       rig.SaveTestOf(3, 2);
     },
     [](ClassRig& rig) {
       rig.SignedOnAs("KIM", "LA77");
       rig.Type("y<CR>");
       FindOrAddStudent(rig.q.screen, rig.q.db, rig.q.students);
     },
     false},
};

const char* const kDataFiles[] = {"QEB~KEY.FIL", kStudentFileName, kResponseFileName, kDetailsFileName};

// A missing file reads as empty: the details file made by a save and
// rolled back to nothing means to every reader what no file means.
std::map<std::string, std::string> DataFiles(const support::ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const char* name : kDataFiles) files[name] = dir.Exists(name) ? dir.ReadFile(name) : std::string();
  return files;
}

std::int16_t ReadWord(const std::string& bytes, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                   static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

// What every state of the directory must keep, seen by another program
// (which rolls back a journal it finds first).
void ExpectSound(const support::ScratchDir& dir, const std::vector<std::string>& names) {
  platform::FileSystem fs(dir.path());
  storage::DataDirectory directory(fs);
  storage::ReadHold hold(&directory);
  itemdb::KeyFile kf(fs, itemdb::kKeyFileName, &directory);
  kf.Open();
  EXPECT_EQ(itemdb::CheckKeyTree(kf), std::vector<std::string>{});
  const std::string students = dir.ReadFile(kStudentFileName);
  const std::string responses =
      dir.Exists(kResponseFileName) ? dir.ReadFile(kResponseFileName) : std::string();
  const auto studentCount = static_cast<std::int16_t>(students.size() / kStudentRecordSize);
  const auto responseCount = static_cast<std::int16_t>(responses.size() / kResponseRecordSize);
  for (const std::string& name : names) {
    const std::int16_t recNo = kf.KeySearch(itemdb::KeySearchMode::kFind, name).record;
    if (recNo == -1) continue;  // not (yet) added
    ASSERT_LT(recNo, studentCount) << name;
    const std::string stored =
        students.substr(static_cast<std::size_t>(recNo) * kStudentRecordSize + 1,
                        static_cast<std::uint8_t>(students[recNo * kStudentRecordSize]));
    EXPECT_EQ(stored, name);
  }
  for (std::int16_t s = 0; s < studentCount; ++s) {
    const std::size_t at = static_cast<std::size_t>(s) * kStudentRecordSize;
    std::int16_t link = ReadWord(students, at + 54);
    const std::int16_t lastResponse = ReadWord(students, at + 56);
    std::int16_t last = -1;
    std::set<std::int16_t> seen;
    while (link != -1) {
      ASSERT_TRUE(link >= 0 && link < responseCount && seen.insert(link).second) << "student " << s;
      last = link;
      link = ReadWord(responses, static_cast<std::size_t>(link) * kResponseRecordSize + 28);
    }
    EXPECT_EQ(last, lastResponse) << "student " << s;
  }
  const std::string details = dir.Exists(kDetailsFileName) ? dir.ReadFile(kDetailsFileName) : std::string();
  for (std::size_t entry = 0; entry < details.size() / kDetailsEntrySize; ++entry) {
    DetailsBytes bytes{};
    std::copy_n(details.begin() + static_cast<std::ptrdiff_t>(entry * kDetailsEntrySize), bytes.size(),
                bytes.begin());
    if (UnpackDetails(bytes).state != EntryState::kWritten) continue;
    ASSERT_LT(entry, static_cast<std::size_t>(responseCount)) << "details entry " << entry;
    ResponseBytes record{};
    std::copy_n(responses.begin() + static_cast<std::ptrdiff_t>(entry * kResponseRecordSize), record.size(),
                record.begin());
    EXPECT_NE(DetailsFor(bytes, UnpackResponse(record)), std::nullopt) << "details entry " << entry;
  }
  kf.Close();
}

TEST(CrashSafety, EveryTransactionStoppedAfterAnyWriteLeavesTheStateBeforeOrAfter) {
  std::vector<std::string> names = {"KIM LA77"};
  for (int i = 0; i < kClassSize; ++i) names.push_back(ClassMember(i));
  for (const Transaction& t : kTransactions) {
    SCOPED_TRACE(t.name);
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> after;
    {
      ClassRig clean(t.classTookATest);
      if (t.earlier) t.earlier(clean);
      before = DataFiles(clean.dir);
      t.run(clean);
      after = DataFiles(clean.dir);
      ASSERT_NE(before, after);
      ExpectSound(clean.dir, names);
    }
    for (const support::SwitchOff& way : support::WaysToSwitchOff()) {
      SCOPED_TRACE(way.name);
      bool reachedAfter = false;
      bool ranToTheEnd = false;
      for (int allowed = 0; allowed < 100 && !ranToTheEnd; ++allowed) {
        SCOPED_TRACE("stopped after " + std::to_string(allowed) + " writes");
        ClassRig rig(t.classTookATest);
        support::PrepareSwitchOff(rig.pc.machine.files, way);
        if (t.earlier) t.earlier(rig);
        const auto tried = support::StopAfterChanges(rig.pc.machine.files, allowed);
        try {
          t.run(rig);
        } catch (const platform::IoError&) {
          // The machine stopped here.
        }
        ranToTheEnd = *tried <= allowed;
        support::SwitchedOff(rig.pc.machine.files, way, allowed);
        ExpectSound(rig.dir, names);  // rolls a left journal back
        const std::map<std::string, std::string> now = DataFiles(rig.dir);
        EXPECT_TRUE(now == before || now == after);
        EXPECT_TRUE(support::JournalSaysNothing(rig.dir.path()));
        reachedAfter = now == after;
      }
      EXPECT_TRUE(reachedAfter);
    }
  }
}

}  // namespace
}  // namespace qeb::students

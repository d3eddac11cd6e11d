// The rollback journal: a transaction stopped after any write leaves its
// files as they were, a committed one leaves them as written.
#include "storage/rollback_journal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/io_error.h"
#include "support/scratch_dir.h"
#include "support/stopped_machine.h"

namespace qeb::storage {
namespace {

using support::ScratchDir;

int WriteAt(platform::FileSystem& fs, int handle, std::int64_t offset, const std::string& bytes) {
  if (int e = fs.Seek(handle, offset)) return e;
  return fs.Write(handle, bytes.data(), bytes.size());
}

// Overwrites the middle of A.DAT, appends to it, and rewrites B.DAT, inside
// one journal; returns the first error.
int Transaction(platform::FileSystem& fs, bool commit) {
  RollbackJournal journal(fs);
  int a = -1;
  int b = -1;
  int e = fs.Open("A.DAT", platform::OpenMode::kReadWrite, a);
  if (e == 0) e = fs.Open("B.DAT", platform::OpenMode::kReadWrite, b);
  if (e == 0) e = WriteAt(fs, a, 4, "wxyz");
  if (e == 0) e = WriteAt(fs, a, 10, "appended");
  if (e == 0) e = WriteAt(fs, b, 0, "BBBB");
  if (e == 0) e = WriteAt(fs, a, 4, "WXYZ");  // the same bytes again: one image
  if (e == 0) e = fs.Close(b);
  if (e == 0 && commit) e = journal.Commit();
  if (a >= 0) fs.Close(a);
  return e;
}

constexpr const char* kBeforeA = "0123456789";
constexpr const char* kBeforeB = "bbbbbb";
constexpr const char* kAfterA = "0123WXYZ89appended";
constexpr const char* kAfterB = "BBBBbb";

void WriteBefore(const ScratchDir& dir) {
  dir.WriteFile("A.DAT", kBeforeA);
  dir.WriteFile("B.DAT", kBeforeB);
}

bool Holds(const ScratchDir& dir, const char* a, const char* b) {
  return dir.ReadFile("A.DAT") == a && dir.ReadFile("B.DAT") == b;
}

// The journal file may stay for the next transaction, but says nothing.
bool JournalSaysNothing(const ScratchDir& dir) {
  platform::FileSystem fs(dir.path());
  const JournalState state = InspectJournal(fs);
  return state == JournalState::kNone || state == JournalState::kIdle;
}

TEST(RollbackJournalTest, CommittedTransactionKeepsItsWritesAndLeavesAnIdleJournal) {
  ScratchDir dir;
  WriteBefore(dir);
  platform::FileSystem fs(dir.path());
  ASSERT_EQ(Transaction(fs, true), 0);
  EXPECT_TRUE(Holds(dir, kAfterA, kAfterB));
  EXPECT_TRUE(JournalSaysNothing(dir));
}

TEST(RollbackJournalTest, UncommittedTransactionIsRolledBackByTheNextOpener) {
  ScratchDir dir;
  WriteBefore(dir);
  {
    platform::FileSystem fs(dir.path());
    ASSERT_EQ(Transaction(fs, false), 0);
    EXPECT_EQ(dir.ReadFile("A.DAT"), kAfterA);
  }
  platform::FileSystem fs(dir.path());
  EXPECT_TRUE(LiveJournalLeft(fs));
  bool rolledBack = false;
  ASSERT_EQ(RollBackLeftJournal(fs, rolledBack), 0);
  EXPECT_TRUE(rolledBack);
  EXPECT_TRUE(Holds(dir, kBeforeA, kBeforeB));
  EXPECT_TRUE(JournalSaysNothing(dir));
}

// A later write that overlaps an earlier one at another offset saves an
// image that already holds the earlier write's bytes; rolling back must
// still end with the bytes from before the transaction.
TEST(RollbackJournalTest, OverlappingWritesRollBackToTheFirstImage) {
  ScratchDir dir;
  WriteBefore(dir);
  {
    platform::FileSystem fs(dir.path());
    RollbackJournal journal(fs);
    int a = -1;
    ASSERT_EQ(fs.Open("A.DAT", platform::OpenMode::kReadWrite, a), 0);
    ASSERT_EQ(WriteAt(fs, a, 2, "abcd"), 0);
    ASSERT_EQ(WriteAt(fs, a, 4, "WXYZ"), 0);
    ASSERT_EQ(WriteAt(fs, a, 0, "--"), 0);
    fs.Close(a);
    EXPECT_EQ(dir.ReadFile("A.DAT"), "--abWXYZ89");
  }
  platform::FileSystem fs(dir.path());
  bool rolledBack = false;
  ASSERT_EQ(RollBackLeftJournal(fs, rolledBack), 0);
  EXPECT_EQ(dir.ReadFile("A.DAT"), kBeforeA);
}

TEST(RollbackJournalTest, StoppedAfterAnyWriteTheFilesAreBeforeOrAfterNeverBetween) {
  for (const support::SwitchOff& way : support::WaysToSwitchOff()) {
    SCOPED_TRACE(way.name);
    bool sawAfter = false;
    bool ranToTheEnd = false;
    for (int allowed = 0; allowed < 40 && !ranToTheEnd; ++allowed) {
      ScratchDir dir;
      WriteBefore(dir);
      {
        platform::FileSystem fs(dir.path());
        fs.SetFlushesReachDisk(false);
        support::PrepareSwitchOff(fs, way);
        const auto tried = support::StopAfterChanges(fs, allowed);
        (void)Transaction(fs, true);
        ranToTheEnd = *tried <= allowed;
        support::SwitchedOff(fs, way, allowed);
      }
      platform::FileSystem fs(dir.path());
      bool rolledBack = false;
      ASSERT_EQ(RollBackLeftJournal(fs, rolledBack), 0) << allowed;
      const bool after = Holds(dir, kAfterA, kAfterB);
      EXPECT_TRUE(after || Holds(dir, kBeforeA, kBeforeB)) << "stopped after " << allowed << " writes";
      EXPECT_TRUE(JournalSaysNothing(dir)) << allowed;
      sawAfter = after;
    }
    EXPECT_TRUE(sawAfter);  // the loop reached a transaction that ran to its end
  }
}

// A transaction that announces its writes and ends with a commit write,
// A.DAT still open at the commit: whatever the stop, the files are as
// before or as after, and the journal says nothing once the next opener
// looked.
int TransactionWithACommitWrite(platform::FileSystem& fs) {
  RollbackJournal journal(fs);
  int a = -1;
  int b = -1;
  int e = fs.Open("A.DAT", platform::OpenMode::kReadWrite, a);
  if (e == 0) e = fs.Open("B.DAT", platform::OpenMode::kReadWrite, b);
  const std::string commit = "BBBB";
  if (e == 0) e = journal.Protect(a, 4, 4);
  if (e == 0)
    e = journal.SetCommitWrite(b, 0, reinterpret_cast<const std::uint8_t*>(commit.data()), commit.size());
  if (e == 0) e = WriteAt(fs, a, 4, "WXYZ");
  if (e == 0) e = WriteAt(fs, a, 10, "appended");
  if (e == 0) e = journal.BeforeCommitWrite();
  if (e == 0) e = WriteAt(fs, b, 0, commit);
  if (e == 0) e = journal.Commit();
  if (a >= 0) fs.Close(a);
  if (b >= 0) fs.Close(b);
  return e;
}

TEST(RollbackJournalTest, ACommitWriteCommitsOnlyOnceEveryOtherWriteIsOnTheDisk) {
  for (const support::SwitchOff& way : support::WaysToSwitchOff()) {
    SCOPED_TRACE(way.name);
    bool sawAfter = false;
    bool ranToTheEnd = false;
    for (int allowed = 0; allowed < 40 && !ranToTheEnd; ++allowed) {
      SCOPED_TRACE("stopped after " + std::to_string(allowed) + " writes");
      ScratchDir dir;
      WriteBefore(dir);
      {
        platform::FileSystem fs(dir.path());
        fs.SetFlushesReachDisk(false);
        support::PrepareSwitchOff(fs, way);
        const auto tried = support::StopAfterChanges(fs, allowed);
        const int e = TransactionWithACommitWrite(fs);
        ranToTheEnd = *tried <= allowed;
        if (ranToTheEnd) {
          EXPECT_EQ(e, 0);
        }
        support::SwitchedOff(fs, way, allowed);
      }
      platform::FileSystem fs(dir.path());
      bool rolledBack = false;
      ASSERT_EQ(RollBackLeftJournal(fs, rolledBack), 0);
      const bool after = Holds(dir, kAfterA, kAfterB);
      EXPECT_TRUE(after || Holds(dir, kBeforeA, kBeforeB));
      EXPECT_TRUE(JournalSaysNothing(dir));
      sawAfter = after;
    }
    EXPECT_TRUE(sawAfter);
  }
}

// The next opener's roll-back can itself be stopped at any write: the
// journal it leaves must still bring back the files from before, so the
// opener after it finishes the job.
TEST(RollbackJournalTest, ARollBackStoppedAnywhereIsFinishedByTheNextOpener) {
  for (const support::SwitchOff& way : support::WaysToSwitchOff()) {
    SCOPED_TRACE(way.name);
    bool ranToTheEnd = false;
    for (int allowed = 0; allowed < 40 && !ranToTheEnd; ++allowed) {
      SCOPED_TRACE("roll-back stopped after " + std::to_string(allowed) + " writes");
      ScratchDir dir;
      WriteBefore(dir);
      {
        platform::FileSystem fs(dir.path());
        ASSERT_EQ(Transaction(fs, false), 0);
      }
      {
        platform::FileSystem fs(dir.path());
        fs.SetFlushesReachDisk(false);
        support::PrepareSwitchOff(fs, way);
        const auto tried = support::StopAfterChanges(fs, allowed);
        bool rolledBack = false;
        (void)RollBackLeftJournal(fs, rolledBack);
        ranToTheEnd = *tried <= allowed;
        support::SwitchedOff(fs, way, allowed);
      }
      platform::FileSystem fs(dir.path());
      bool rolledBack = false;
      ASSERT_EQ(RollBackLeftJournal(fs, rolledBack), 0);
      EXPECT_TRUE(Holds(dir, kBeforeA, kBeforeB));
      EXPECT_TRUE(JournalSaysNothing(dir));
    }
    EXPECT_TRUE(ranToTheEnd);
  }
}

struct WriteToA {
  std::int64_t offset;
  std::string bytes;
};

// A transaction with a commit write to B.DAT and writes to A.DAT; the
// first write to A.DAT is announced before the commit write, the others
// after it.
int CommittedTransaction(platform::FileSystem& fs, const std::string& commit,
                         const std::vector<WriteToA>& writes) {
  RollbackJournal journal(fs);
  int a = -1;
  int b = -1;
  int e = fs.Open("A.DAT", platform::OpenMode::kReadWrite, a);
  if (e == 0) e = fs.Open("B.DAT", platform::OpenMode::kReadWrite, b);
  for (std::size_t w = 0; w < writes.size() && e == 0; ++w) {
    if (w == 1)
      e = journal.SetCommitWrite(b, 0, reinterpret_cast<const std::uint8_t*>(commit.data()), commit.size());
    if (e == 0) e = journal.Protect(a, writes[w].offset, writes[w].bytes.size());
  }
  if (e == 0 && writes.size() == 1)
    e = journal.SetCommitWrite(b, 0, reinterpret_cast<const std::uint8_t*>(commit.data()), commit.size());
  for (const WriteToA& write : writes)
    if (e == 0) e = WriteAt(fs, a, write.offset, write.bytes);
  if (e == 0) e = journal.BeforeCommitWrite();
  if (e == 0) e = WriteAt(fs, b, 0, commit);
  if (e == 0) e = journal.Commit();
  if (a >= 0) fs.Close(a);
  if (b >= 0) fs.Close(b);
  return e;
}

std::string Applied(std::string file, const std::vector<WriteToA>& writes) {
  for (const WriteToA& write : writes)
    file.replace(static_cast<std::size_t>(write.offset), write.bytes.size(), write.bytes);
  return file;
}

struct JournalOverJournalCase {
  const char* name;
  std::vector<WriteToA> first;
  std::vector<WriteToA> second;
};

// The journal file stays: the second transaction writes its journal over
// the first one's, whose invalidation may not have reached the disk.
// Stopped anywhere, the second transaction is whole or not there; the
// first one is never rolled back, and no entry of its journal passes for
// one of the second's.
TEST(RollbackJournalTest, AJournalWrittenOverAnEarlierOneNeverUndoesTheEarlierTransaction) {
  const JournalOverJournalCase cases[] = {
      // The first journal's last entry begins exactly where the second's end.
      {"an earlier entry behind the new ones",
       {{0, std::string(100, 'x')}, {500, std::string(100, 'z')}},
       {{0, std::string(100, 'y')}}},
      // The first journal's commit write, were it not in the first sector,
      // would lie in the second sector, behind whole images, where the
      // second journal's entries go.
      {"an earlier commit write under the new entries",
       {{0, std::string(400, 'x')}},
       {{0, std::string(600, 'y')}}},
  };
  const std::string start(3000, '0');
  for (const JournalOverJournalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string first = Applied(start, c.first);
    const std::string second = Applied(first, c.second);
    for (const support::SwitchOff& way : support::WaysToSwitchOff(12)) {
      SCOPED_TRACE(way.name);
      bool sawSecond = false;
      bool ranToTheEnd = false;
      for (int allowed = 0; allowed < 40 && !ranToTheEnd; ++allowed) {
        SCOPED_TRACE("stopped after " + std::to_string(allowed) + " writes");
        ScratchDir dir;
        dir.WriteFile("A.DAT", start);
        dir.WriteFile("B.DAT", kBeforeB);
        {
          platform::FileSystem fs(dir.path());
          fs.SetFlushesReachDisk(false);
          support::PrepareSwitchOff(fs, way);
          ASSERT_EQ(CommittedTransaction(fs, "1111", c.first), 0);
          const auto tried = support::StopAfterChanges(fs, allowed);
          (void)CommittedTransaction(fs, "2222", c.second);
          ranToTheEnd = *tried <= allowed;
          support::SwitchedOff(fs, way, allowed);
        }
        platform::FileSystem fs(dir.path());
        bool rolledBack = false;
        ASSERT_EQ(RollBackLeftJournal(fs, rolledBack), 0);
        const bool afterSecond = dir.ReadFile("A.DAT") == second && dir.ReadFile("B.DAT") == "2222bb";
        const bool afterFirst = dir.ReadFile("A.DAT") == first && dir.ReadFile("B.DAT") == "1111bb";
        EXPECT_TRUE(afterFirst || afterSecond);
        EXPECT_TRUE(JournalSaysNothing(dir));
        sawSecond = afterSecond;
      }
      EXPECT_TRUE(sawSecond);
    }
  }
}

TEST(RollbackJournalTest, TornEntryAtTheEndProtectedNoWrite) {
  ScratchDir dir;
  WriteBefore(dir);
  {
    platform::FileSystem fs(dir.path());
    ASSERT_EQ(Transaction(fs, false), 0);
  }
  // The last entry (B.DAT's image) loses its check: B.DAT is taken as never
  // written, A.DAT is still rolled back.
  std::string journal = dir.ReadFile(kJournalName);
  journal.back() = static_cast<char>(journal.back() ^ 0x55);
  dir.WriteFile(kJournalName, journal);
  dir.WriteFile("B.DAT", kBeforeB);
  platform::FileSystem fs(dir.path());
  bool rolledBack = false;
  ASSERT_EQ(RollBackLeftJournal(fs, rolledBack), 0);
  EXPECT_TRUE(Holds(dir, kBeforeA, kBeforeB));
}

}  // namespace
}  // namespace qeb::storage

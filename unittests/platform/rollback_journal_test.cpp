// The rollback journal and the new operations of the disk seam: a
// transaction stopped after any write leaves its files as they were, a
// committed one leaves them as written.
#include "platform/rollback_journal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/io_error.h"
#include "support/scratch_dir.h"
#include "support/stopped_machine.h"

namespace qeb::platform {
namespace {

using support::ScratchDir;

int WriteAt(FileSystem& fs, int handle, std::int64_t offset, const std::string& bytes) {
  if (int e = fs.Seek(handle, offset)) return e;
  return fs.Write(handle, bytes.data(), bytes.size());
}

// Overwrites the middle of A.DAT, appends to it, and rewrites B.DAT, inside
// one journal; returns the first error.
int Transaction(FileSystem& fs, bool commit) {
  RollbackJournal journal(fs);
  int a = -1;
  int b = -1;
  int e = fs.Open("A.DAT", OpenMode::kReadWrite, a);
  if (e == 0) e = fs.Open("B.DAT", OpenMode::kReadWrite, b);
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

TEST(RollbackJournalTest, CommittedTransactionKeepsItsWritesAndLeavesNoJournal) {
  ScratchDir dir;
  WriteBefore(dir);
  FileSystem fs(dir.path());
  ASSERT_EQ(Transaction(fs, true), 0);
  EXPECT_TRUE(Holds(dir, kAfterA, kAfterB));
  EXPECT_FALSE(dir.Exists(kJournalName));
}

TEST(RollbackJournalTest, UncommittedTransactionIsRolledBackByTheNextOpener) {
  ScratchDir dir;
  WriteBefore(dir);
  {
    FileSystem fs(dir.path());
    ASSERT_EQ(Transaction(fs, false), 0);
    EXPECT_EQ(dir.ReadFile("A.DAT"), kAfterA);
  }
  FileSystem fs(dir.path());
  EXPECT_TRUE(LiveJournalLeft(fs));
  bool rolledBack = false;
  ASSERT_EQ(RollBackLeftJournal(fs, rolledBack), 0);
  EXPECT_TRUE(rolledBack);
  EXPECT_TRUE(Holds(dir, kBeforeA, kBeforeB));
  EXPECT_FALSE(dir.Exists(kJournalName));
}

// A later write that overlaps an earlier one at another offset saves an
// image that already holds the earlier write's bytes; rolling back must
// still end with the bytes from before the transaction.
TEST(RollbackJournalTest, OverlappingWritesRollBackToTheFirstImage) {
  ScratchDir dir;
  WriteBefore(dir);
  {
    FileSystem fs(dir.path());
    RollbackJournal journal(fs);
    int a = -1;
    ASSERT_EQ(fs.Open("A.DAT", OpenMode::kReadWrite, a), 0);
    ASSERT_EQ(WriteAt(fs, a, 2, "abcd"), 0);
    ASSERT_EQ(WriteAt(fs, a, 4, "WXYZ"), 0);
    ASSERT_EQ(WriteAt(fs, a, 0, "--"), 0);
    fs.Close(a);
    EXPECT_EQ(dir.ReadFile("A.DAT"), "--abWXYZ89");
  }
  FileSystem fs(dir.path());
  bool rolledBack = false;
  ASSERT_EQ(RollBackLeftJournal(fs, rolledBack), 0);
  EXPECT_EQ(dir.ReadFile("A.DAT"), kBeforeA);
}

TEST(RollbackJournalTest, StoppedAfterAnyWriteTheFilesAreBeforeOrAfterNeverBetween) {
  bool sawAfter = false;
  for (int allowed = 0; allowed < 40 && !sawAfter; ++allowed) {
    ScratchDir dir;
    WriteBefore(dir);
    {
      FileSystem fs(dir.path());
      fs.SetFlushesReachDisk(false);
      support::StopAfterChanges(fs, allowed);
      (void)Transaction(fs, true);
    }
    FileSystem fs(dir.path());
    bool rolledBack = false;
    ASSERT_EQ(RollBackLeftJournal(fs, rolledBack), 0) << allowed;
    const bool after = Holds(dir, kAfterA, kAfterB);
    EXPECT_TRUE(after || Holds(dir, kBeforeA, kBeforeB)) << "stopped after " << allowed << " writes";
    EXPECT_FALSE(dir.Exists(kJournalName)) << allowed;
    sawAfter = after;
  }
  EXPECT_TRUE(sawAfter);  // the loop reached a transaction that ran to its end
}

TEST(RollbackJournalTest, TornEntryAtTheEndProtectedNoWrite) {
  ScratchDir dir;
  WriteBefore(dir);
  {
    FileSystem fs(dir.path());
    ASSERT_EQ(Transaction(fs, false), 0);
  }
  // The last entry (B.DAT's image) loses its check: B.DAT is taken as never
  // written, A.DAT is still rolled back.
  std::string journal = dir.ReadFile(kJournalName);
  journal.back() = static_cast<char>(journal.back() ^ 0x55);
  dir.WriteFile(kJournalName, journal);
  dir.WriteFile("B.DAT", kBeforeB);
  FileSystem fs(dir.path());
  bool rolledBack = false;
  ASSERT_EQ(RollBackLeftJournal(fs, rolledBack), 0);
  EXPECT_TRUE(Holds(dir, kBeforeA, kBeforeB));
}

TEST(FileSystemSeamTest, NewOperationsPassTheFaultHook) {
  ScratchDir dir;
  dir.WriteFile("X.DAT", "abcdef");
  FileSystem fs(dir.path());
  int h = -1;
  ASSERT_EQ(fs.Open("X.DAT", OpenMode::kReadWrite, h), 0);
  struct Case {
    FileOpKind kind;
    std::function<int()> op;
  } cases[] = {
      {FileOpKind::kLock, [&] { return fs.Lock(h, LockMode::kExclusive, 0, 1); }},
      {FileOpKind::kSync, [&] { return fs.Sync(h); }},
      {FileOpKind::kTruncate, [&] { return fs.Truncate(h, 2); }},
      {FileOpKind::kRename, [&] { return fs.Rename("X.DAT", "Y.DAT"); }},
      {FileOpKind::kRemove, [&] { return fs.Remove("X.DAT"); }},
  };
  for (const Case& c : cases) {
    fs.SetFaultHook([&c](const FileOp& op) { return op.kind == c.kind ? kDiskWriteError : 0; });
    EXPECT_EQ(c.op(), kDiskWriteError) << static_cast<int>(c.kind);
  }
  fs.SetFaultHook(nullptr);
  EXPECT_EQ(dir.ReadFile("X.DAT"), "abcdef");  // nothing failed did anything
  fs.Close(h);
}

TEST(FileSystemSeamTest, RenameReplacesRemoveDeletesTruncateCuts) {
  ScratchDir dir;
  dir.WriteFile("NEW.TMP", "new");
  dir.WriteFile("OLD.DAT", "old");
  dir.WriteFile("GONE.DAT", "x");
  FileSystem fs(dir.path());
  ASSERT_EQ(fs.Rename("new.tmp", "OLD.DAT"), 0);
  EXPECT_EQ(dir.ReadFile("OLD.DAT"), "new");
  EXPECT_FALSE(dir.Exists("NEW.TMP"));
  ASSERT_EQ(fs.Remove("gone.dat"), 0);
  EXPECT_FALSE(dir.Exists("GONE.DAT"));
  EXPECT_EQ(fs.Remove("GONE.DAT"), kFileNotFound);
  int h = -1;
  ASSERT_EQ(fs.Open("OLD.DAT", OpenMode::kReadWrite, h), 0);
  ASSERT_EQ(fs.Truncate(h, 1), 0);
  ASSERT_EQ(fs.Sync(h), 0);
  fs.Close(h);
  EXPECT_EQ(dir.ReadFile("OLD.DAT"), "n");
}

TEST(FileSystemSeamTest, LocksOfTwoMachinesExcludeEachOther) {
  ScratchDir dir;
  dir.WriteFile("L.DAT", "");
  FileSystem one(dir.path());
  FileSystem two(dir.path());
  int h1 = -1;
  int h2 = -1;
  ASSERT_EQ(one.Open("L.DAT", OpenMode::kReadWrite, h1), 0);
  ASSERT_EQ(two.Open("L.DAT", OpenMode::kReadWrite, h2), 0);
  ASSERT_EQ(one.Lock(h1, LockMode::kShared, 100, 1), 0);
  EXPECT_EQ(two.Lock(h2, LockMode::kShared, 100, 1), 0);  // readers share
  EXPECT_EQ(two.Lock(h2, LockMode::kExclusive, 100, 1), kLockViolation);
  ASSERT_EQ(two.Lock(h2, LockMode::kUnlock, 100, 1), 0);
  ASSERT_EQ(one.Lock(h1, LockMode::kExclusive, 100, 1), 0);
  EXPECT_EQ(two.Lock(h2, LockMode::kShared, 100, 1), kLockViolation);
  EXPECT_EQ(two.Lock(h2, LockMode::kExclusive, 101, 1), 0);  // another byte is free
  one.Close(h1);                                             // a closed (or dead) holder drops its lock
  EXPECT_EQ(two.Lock(h2, LockMode::kExclusive, 100, 1), 0);
  two.Close(h2);
}

}  // namespace
}  // namespace qeb::platform

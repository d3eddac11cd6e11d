// The data directory's lock: waiting with a notice, nesting, the change
// count, presence, and the roll-back of a journal left by a dead writer.
#include "platform/directory_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/io_error.h"
#include "platform/rollback_journal.h"
#include "platform/write_transaction.h"
#include "support/scratch_dir.h"

namespace qeb::platform {
namespace {

using support::ScratchDir;

// Notice true sets waiting and notice false sets cameAfterWait. Spinning on waiting makes sure B
// is already blocked inside Acquire before A releases, so the false notice can only arrive after
// that release.
TEST(DirectoryLockTest, AWaitingWriterIsToldAndGetsTheLockWhenItIsFree) {
  ScratchDir dir;
  FileSystem fsA(dir.path());
  FileSystem fsB(dir.path());
  DirectoryLock a(fsA);
  DirectoryLock b(fsB);
  std::atomic<bool> waiting{false};
  std::atomic<bool> cameAfterWait{false};
  b.SetPatienceMilliseconds(40);
  b.SetWaitNotice([&](bool on) { (on ? waiting : cameAfterWait) = true; });
  a.Acquire(LockMode::kExclusive);
  std::thread writer([&] {
    b.Acquire(LockMode::kExclusive);
    b.Release();
  });
  while (!waiting) std::this_thread::yield();
  EXPECT_FALSE(cameAfterWait);
  a.Release();
  writer.join();
  EXPECT_TRUE(cameAfterWait);
}

// A shared acquire nested in an exclusive one keeps the exclusive mode, and releases count down.
// After the first release, A still holds the transaction byte against a second FileSystem until
// the last release.
TEST(DirectoryLockTest, HoldsNestAndTheLockGoesWithTheLastRelease) {
  ScratchDir dir;
  FileSystem fsA(dir.path());
  FileSystem fsB(dir.path());
  DirectoryLock a(fsA);
  a.Acquire(LockMode::kExclusive);
  a.Acquire(LockMode::kShared);  // inside a write: already granted
  a.Release();
  EXPECT_EQ(a.Held(), LockMode::kExclusive);
  int h = -1;
  ASSERT_EQ(fsB.Open(kLockFileName, OpenMode::kReadWrite, h), 0);
  EXPECT_EQ(fsB.Lock(h, LockMode::kShared, kTransactionLockByte, 1), kLockViolation);
  a.Release();
  EXPECT_EQ(fsB.Lock(h, LockMode::kShared, kTransactionLockByte, 1), 0);
  fsB.Close(h);
}

// Each committed WriteTransaction raises the count by one, and the count is read back by a lock on
// a separate FileSystem, so it lives in the directory and not in the object.
TEST(DirectoryLockTest, EveryTransactionAdvancesTheChangeCount) {
  ScratchDir dir;
  FileSystem fs(dir.path());
  DirectoryLock lock(fs);
  EXPECT_EQ(lock.ChangeCount(), 0u);
  for (int i = 0; i < 3; ++i) {
    WriteTransaction tx(fs, &lock);
    tx.Commit();
  }
  FileSystem other(dir.path());
  DirectoryLock seen(other);
  EXPECT_EQ(seen.ChangeCount(), 3u);
}

// The presence ends when the declaring lock and its FileSystem leave scope, with no explicit
// withdrawal.
TEST(DirectoryLockTest, PresenceIsSeenByOthersAndEndsWithTheProgram) {
  ScratchDir dir;
  FileSystem fsTool(dir.path());
  DirectoryLock tool(fsTool);
  EXPECT_FALSE(tool.OthersPresent());
  {
    FileSystem fsProgram(dir.path());
    DirectoryLock program(fsProgram);
    program.DeclarePresence();
    EXPECT_TRUE(tool.OthersPresent());
  }
  EXPECT_FALSE(tool.OthersPresent());
}

// The uncommitted write reaches the file and leaves the journal behind. A write-protected shared
// acquire only reports it. A writable shared acquire restores the old bytes, removes the journal
// and raises the change count.
TEST(DirectoryLockTest, AJournalLeftByADeadWriterIsRolledBackBeforeAnyRead) {
  ScratchDir dir;
  dir.WriteFile("A.DAT", "old!");
  {
    FileSystem fs(dir.path());
    DirectoryLock lock(fs);
    WriteTransaction tx(fs, &lock);
    int h = -1;
    ASSERT_EQ(fs.Open("A.DAT", OpenMode::kReadWrite, h), 0);
    ASSERT_EQ(fs.Write(h, "new!", 4), 0);
    fs.Close(h);
    // No commit: the writer dies here.
  }
  // Until someone rolls back, the uncommitted bytes are what the disk holds.
  EXPECT_EQ(dir.ReadFile("A.DAT"), "new!");
  {
    // The write-protected inspector reports it and changes nothing.
    FileSystem fs(dir.path());
    fs.SetWriteProtected(true);
    DirectoryLock lock(fs);
    lock.Acquire(LockMode::kShared);
    EXPECT_TRUE(lock.JournalFoundUnrolled());
    lock.Release();
    EXPECT_EQ(dir.ReadFile("A.DAT"), "new!");
  }
  FileSystem fs(dir.path());
  DirectoryLock lock(fs);
  // The count is read before the roll-back so the test can see that the roll-back itself advanced
  // it.
  const std::uint32_t before = lock.ChangeCount();
  lock.Acquire(LockMode::kShared);
  EXPECT_EQ(lock.Held(), LockMode::kShared);
  lock.Release();
  EXPECT_EQ(dir.ReadFile("A.DAT"), "old!");
  EXPECT_FALSE(dir.Exists(kJournalName));
  EXPECT_GT(lock.ChangeCount(), before);  // readers drop what they cached
}

}  // namespace
}  // namespace qeb::platform

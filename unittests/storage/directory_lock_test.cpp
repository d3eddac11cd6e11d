// The data directory's lock: waiting with a notice, nesting, the change
// count, presence, and the roll-back of a journal left by a dead writer.
#include "storage/directory_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/io_error.h"
#include "storage/rollback_journal.h"
#include "storage/write_transaction.h"
#include "support/scratch_dir.h"

namespace qeb::storage {
namespace {

using support::ScratchDir;

// Two FileSystem objects on one directory act as two programs. B's notice is called with true once
// it has waited past its 40 ms patience, and with false once it holds the lock.
TEST(DirectoryLockTest, AWaitingWriterIsToldAndGetsTheLockWhenItIsFree) {
  ScratchDir dir;
  platform::FileSystem fsA(dir.path());
  platform::FileSystem fsB(dir.path());
  DirectoryLock a(fsA);
  DirectoryLock b(fsB);
  std::atomic<bool> waiting{false};
  std::atomic<bool> cameAfterWait{false};
  b.SetPatienceMilliseconds(40);
  b.SetWaitNotice([&](bool on) { (on ? waiting : cameAfterWait) = true; });
  a.Acquire(platform::LockMode::kExclusive);
  std::thread writer([&] {
    b.Acquire(platform::LockMode::kExclusive);
    b.Release();
  });
  while (!waiting) std::this_thread::yield();
  // B is still blocked while A holds the lock, so the false call cannot have come yet.
  EXPECT_FALSE(cameAfterWait);
  a.Release();
  writer.join();
  EXPECT_TRUE(cameAfterWait);
}

TEST(DirectoryLockTest, HoldsNestAndTheLockGoesWithTheLastRelease) {
  ScratchDir dir;
  platform::FileSystem fsA(dir.path());
  platform::FileSystem fsB(dir.path());
  DirectoryLock a(fsA);
  a.Acquire(platform::LockMode::kExclusive);
  // A shared hold inside an exclusive one only nests. After one Release the exclusive hold stays,
  // and another handle cannot lock the transaction byte until the last Release.
  a.Acquire(platform::LockMode::kShared);  // inside a write: already granted
  a.Release();
  EXPECT_EQ(a.Held(), platform::LockMode::kExclusive);
  int h = -1;
  ASSERT_EQ(fsB.Open(kLockFileName, platform::OpenMode::kReadWrite, h), 0);
  EXPECT_EQ(fsB.Lock(h, platform::LockMode::kShared, kTransactionLockByte, 1), platform::kLockViolation);
  a.Release();
  EXPECT_EQ(fsB.Lock(h, platform::LockMode::kShared, kTransactionLockByte, 1), 0);
  fsB.Close(h);
}

// Each committed WriteTransaction raises the count stored in the directory, so a lock on a
// separate FileSystem reads 3 after three commits.
TEST(DirectoryLockTest, EveryTransactionAdvancesTheChangeCount) {
  ScratchDir dir;
  platform::FileSystem fs(dir.path());
  DirectoryLock lock(fs);
  EXPECT_EQ(lock.ChangeCount(), 0u);
  for (int i = 0; i < 3; ++i) {
    WriteTransaction tx(fs, &lock);
    tx.Commit();
  }
  platform::FileSystem other(dir.path());
  DirectoryLock seen(other);
  EXPECT_EQ(seen.ChangeCount(), 3u);
}

// The presence declared by the inner program ends when its lock and FileSystem go out of scope.
TEST(DirectoryLockTest, PresenceIsSeenByOthersAndEndsWithTheProgram) {
  ScratchDir dir;
  platform::FileSystem fsTool(dir.path());
  DirectoryLock tool(fsTool);
  EXPECT_FALSE(tool.OthersPresent());
  {
    platform::FileSystem fsProgram(dir.path());
    DirectoryLock program(fsProgram);
    program.DeclarePresence();
    EXPECT_TRUE(tool.OthersPresent());
  }
  EXPECT_FALSE(tool.OthersPresent());
}

// The uncommitted write leaves its journal behind. A write-protected opener only reports it and
// leaves the file as it is, while the next normal shared Acquire rolls the file back to "old!",
// leaves the journal idle and raises the change count.
TEST(DirectoryLockTest, AJournalLeftByADeadWriterIsRolledBackBeforeAnyRead) {
  ScratchDir dir;
  dir.WriteFile("A.DAT", "old!");
  {
    platform::FileSystem fs(dir.path());
    DirectoryLock lock(fs);
    WriteTransaction tx(fs, &lock);
    int h = -1;
    ASSERT_EQ(fs.Open("A.DAT", platform::OpenMode::kReadWrite, h), 0);
    ASSERT_EQ(fs.Write(h, "new!", 4), 0);
    fs.Close(h);
    // No commit: the writer dies here.
  }
  EXPECT_EQ(dir.ReadFile("A.DAT"), "new!");
  {
    // The write-protected inspector reports it and changes nothing.
    platform::FileSystem fs(dir.path());
    fs.SetWriteProtected(true);
    DirectoryLock lock(fs);
    lock.Acquire(platform::LockMode::kShared);
    EXPECT_TRUE(lock.JournalFoundUnrolled());
    lock.Release();
    EXPECT_EQ(dir.ReadFile("A.DAT"), "new!");
  }
  platform::FileSystem fs(dir.path());
  DirectoryLock lock(fs);
  const std::uint32_t before = lock.ChangeCount();
  lock.Acquire(platform::LockMode::kShared);
  EXPECT_EQ(lock.Held(), platform::LockMode::kShared);
  lock.Release();
  EXPECT_EQ(dir.ReadFile("A.DAT"), "old!");
  EXPECT_EQ(InspectJournal(fs), JournalState::kIdle);
  EXPECT_GT(lock.ChangeCount(), before);  // readers drop what they cached
}

}  // namespace
}  // namespace qeb::storage

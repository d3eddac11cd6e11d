// The disk seam's operations beyond reading and writing (locks, syncs,
// truncation, renames, removal): each passes the fault hook, and does
// nothing when the hook fails it.
#include <gtest/gtest.h>

#include <functional>

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "support/scratch_dir.h"

namespace qeb::platform {
namespace {

using support::ScratchDir;

// Each case's hook fails only its own kind, and a failed operation changes nothing. So the failed
// Truncate leaves all six bytes, and the failed Rename leaves X.DAT in place for the Remove case
// after it.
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
    // c refers to the array element, which outlives the hook's use on the next line.
    fs.SetFaultHook([&c](const FileOp& op) { return op.kind == c.kind ? kDiskWriteError : 0; });
    EXPECT_EQ(c.op(), kDiskWriteError) << static_cast<int>(c.kind);
  }
  // nullptr removes the hook, so the Close below runs without faults.
  fs.SetFaultHook(nullptr);
  EXPECT_EQ(dir.ReadFile("X.DAT"), "abcdef");  // nothing failed did anything
  fs.Close(h);
}

// Names are matched without regard to case ("new.tmp" finds NEW.TMP). Rename overwrites an
// existing target, and a second Remove of the same name gives kFileNotFound. Truncate to 1 keeps
// only "n" of "new".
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

// Two FileSystem objects on one directory lock as separate holders. Locks cover only the byte
// range given, so byte 101 is independent of byte 100.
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
  // Two must drop its shared hold first, or one's exclusive lock on byte 100 would be refused.
  ASSERT_EQ(two.Lock(h2, LockMode::kUnlock, 100, 1), 0);
  ASSERT_EQ(one.Lock(h1, LockMode::kExclusive, 100, 1), 0);
  EXPECT_EQ(two.Lock(h2, LockMode::kShared, 100, 1), kLockViolation);
  EXPECT_EQ(two.Lock(h2, LockMode::kExclusive, 101, 1), 0);  // another byte is free
  one.Close(h1);                                             // a closed (or dead) holder drops its lock
  // Byte 100 is free again once one has closed its handle.
  EXPECT_EQ(two.Lock(h2, LockMode::kExclusive, 100, 1), 0);
  two.Close(h2);
}

}  // namespace
}  // namespace qeb::platform

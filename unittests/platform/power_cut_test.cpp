// The power-cut model of the disk: what was synced survives, what was not
// is lost (or, torn, kept in part), for file bytes and directory entries.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/file_system.h"
#include "support/scratch_dir.h"

namespace qeb::platform {
namespace {

using support::ScratchDir;

int WriteFile(FileSystem& fs, const std::string& name, const std::string& bytes, OpenMode mode, bool sync) {
  int h = -1;
  if (int e = fs.Open(name, mode, h)) return e;
  int e = fs.Write(h, bytes.data(), bytes.size());
  if (e == 0 && sync) e = fs.Sync(h);
  fs.Close(h);
  return e;
}

TEST(PowerCutTest, OnlyWhatWasSyncedSurvives) {
  ScratchDir dir;
  dir.WriteFile("OLD.DAT", "old bytes");
  dir.WriteFile("KEPT.DAT", "kept before");
  FileSystem fs(dir.path());
  fs.WatchForPowerCuts();
  ASSERT_EQ(WriteFile(fs, "OLD.DAT", "new", OpenMode::kReadWrite, false), 0);
  ASSERT_EQ(WriteFile(fs, "KEPT.DAT", "KEPT", OpenMode::kReadWrite, true), 0);
  ASSERT_EQ(WriteFile(fs, "NAMED.DAT", "data", OpenMode::kCreate, true), 0);
  ASSERT_EQ(fs.SyncDirectory(), 0);  // NAMED.DAT's name and bytes are both on the disk
  ASSERT_EQ(WriteFile(fs, "NONAME.DAT", "data", OpenMode::kCreate, true), 0);
  ASSERT_EQ(fs.Rename("KEPT.DAT", "MOVED.DAT"), 0);
  ASSERT_EQ(fs.Remove("OLD.DAT"), 0);
  fs.CutPower(PowerCutMode::kLoseUnsynced, 1);
  EXPECT_EQ(dir.ReadFile("OLD.DAT"), "old bytes");     // the write and the remove are lost
  EXPECT_EQ(dir.ReadFile("KEPT.DAT"), "KEPT before");  // synced bytes, the rename lost
  EXPECT_FALSE(dir.Exists("MOVED.DAT"));
  EXPECT_EQ(dir.ReadFile("NAMED.DAT"), "data");
  EXPECT_FALSE(dir.Exists("NONAME.DAT"));  // its bytes were synced, its name was not
}

TEST(PowerCutTest, ADirectoryRenamedIntoPlaceKeepsItsFilesOnlyWhenBothWereSynced) {
  for (const bool parentSynced : {false, true}) {
    ScratchDir dir;
    dir.MakeDir("work");
    FileSystem top(dir.path());
    FileSystem work(dir.PathOf("work"), top);
    top.WatchForPowerCuts();
    ASSERT_EQ(WriteFile(work, "A.DAT", "a", OpenMode::kCreate, true), 0);
    ASSERT_EQ(work.SyncDirectory(), 0);
    ASSERT_EQ(top.Rename("work", "data"), 0);
    if (parentSynced) {
      ASSERT_EQ(top.SyncDirectory(), 0);
    }
    top.CutPower(PowerCutMode::kLoseUnsynced, 1);
    EXPECT_EQ(dir.Exists("data/A.DAT"), parentSynced);
    EXPECT_EQ(dir.Exists("work/A.DAT"), !parentSynced);
  }
}

// Each 512-byte sector of an unsynced overwrite holds its old or its new
// bytes, never a mix within the sector; over many cuts both show up.
TEST(PowerCutTest, ATornCutKeepsWholeSectorsOldOrNew) {
  const std::string before(1536, 'o');
  const std::string after(1536, 'N');
  std::set<std::string> seen;
  for (std::uint32_t seed = 0; seed < 40; ++seed) {
    ScratchDir dir;
    dir.WriteFile("F.DAT", before);
    FileSystem fs(dir.path());
    fs.WatchForPowerCuts();
    ASSERT_EQ(WriteFile(fs, "F.DAT", after, OpenMode::kReadWrite, false), 0);
    fs.CutPower(PowerCutMode::kTornSectors, seed);
    const std::string now = dir.ReadFile("F.DAT");
    ASSERT_EQ(now.size(), 1536u);
    std::string pattern;
    for (std::size_t sector = 0; sector < 3; ++sector) {
      const std::string bytes = now.substr(sector * 512, 512);
      ASSERT_TRUE(bytes == before.substr(0, 512) || bytes == after.substr(0, 512)) << seed;
      pattern += bytes[0];
    }
    seen.insert(pattern);
  }
  EXPECT_GT(seen.size(), 4u);
}

}  // namespace
}  // namespace qeb::platform

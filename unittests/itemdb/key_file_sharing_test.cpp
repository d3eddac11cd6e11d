// Two programs on one key file: every add runs as a write transaction under
// the directory lock, and a program that cached pages before another one
// wrote drops them, so no add is lost and no find misses a key. A machine
// stopped after any write of an add leaves a tree that rolls back whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "itemdb/key_file.h"
#include "itemdb/key_walk.h"
#include "key_file_fixture.h"
#include "platform/io_error.h"
#include "storage/data_directory.h"
#include "storage/rollback_journal.h"
#include "storage/write_transaction.h"
#include "support/scratch_dir.h"
#include "support/stopped_machine.h"

namespace qeb::itemdb::testing {
namespace {

// One program's view of the shared directory: its own disk, lock and cache.
struct Program {
  explicit Program(const std::string& dir) : fs(dir), directory(fs), kf(fs, kKeyFile, &directory) {
    fs.SetFlushesReachDisk(false);  // the order of writes is tested, not the disk
    kf.Open();
  }
  std::int16_t Add(const std::string& key, std::int16_t record) {
    storage::WriteTransaction tx(fs, &directory);
    const std::int16_t added = kf.KeySearch(KeySearchMode::kAdd, key, record).record;
    tx.Commit();
    return added;
  }
  std::int16_t Find(const std::string& key) { return kf.KeySearch(KeySearchMode::kFind, key).record; }
  platform::FileSystem fs;
  storage::DataDirectory directory;
  KeyFile kf;
};

std::string Name(int i) {
  // Names that share beginnings, so that adds split entries and pages.
  return "STUDENT " + std::string(1, static_cast<char>('A' + i % 7)) + std::to_string(i);
}

TEST(KeyFileSharingTest, TwoProgramsAddingInTurnLoseNoKey) {
  support::ScratchDir dir;
  Program one(dir.path());
  Program two(dir.path());
  constexpr int kKeys = 60;
  for (int i = 0; i < kKeys; ++i) {
    Program& writer = i % 2 == 0 ? one : two;
    Program& reader = i % 2 == 0 ? two : one;
    reader.Find(Name(i / 2));  // the reader has its pages cached
    ASSERT_EQ(writer.Add(Name(i), static_cast<std::int16_t>(i)), i) << Name(i);
    EXPECT_EQ(reader.Find(Name(i)), i) << "the other program misses " << Name(i);
  }
  for (int i = 0; i < kKeys; ++i) {
    EXPECT_EQ(one.Find(Name(i)), i) << Name(i);
    EXPECT_EQ(two.Find(Name(i)), i) << Name(i);
  }
  EXPECT_EQ(CheckKeyTree(one.kf), std::vector<std::string>{});
}

TEST(KeyFileSharingTest, AnAddStoppedAfterAnyWriteRollsBackToASoundTree) {
  constexpr int kEarlier = 25;
  const std::string added = "STUDENT B999";  // splits an entry and a full page
  for (const support::SwitchOff& way : support::WaysToSwitchOff()) {
    SCOPED_TRACE(way.name);
    bool sawAfter = false;
    bool ranToTheEnd = false;
    for (int allowed = 0; allowed < 80 && !ranToTheEnd; ++allowed) {
      SCOPED_TRACE("stopped after " + std::to_string(allowed) + " writes");
      support::ScratchDir dir;
      {
        Program setup(dir.path());
        for (int i = 0; i < kEarlier; ++i) setup.Add(Name(i), static_cast<std::int16_t>(i));
      }
      {
        Program victim(dir.path());
        victim.Find(Name(0));
        support::PrepareSwitchOff(victim.fs, way);
        const auto tried = support::StopAfterChanges(victim.fs, allowed);
        try {
          victim.Add(added, 500);
        } catch (const platform::IoError&) {
          // The machine stopped here.
        }
        ranToTheEnd = *tried <= allowed;
        support::SwitchedOff(victim.fs, way, allowed);
        victim.kf.Follow(nullptr);  // its cache dies with it; closing writes nothing
      }
      Program next(dir.path());
      const std::int16_t found = next.Find(added);  // the first read rolls back
      EXPECT_TRUE(found == -1 || found == 500);
      EXPECT_EQ(CheckKeyTree(next.kf), std::vector<std::string>{});
      for (int i = 0; i < kEarlier; ++i) EXPECT_EQ(next.Find(Name(i)), i) << Name(i);
      EXPECT_TRUE(support::JournalSaysNothing(dir.path()));
      sawAfter = found == 500;
    }
    EXPECT_TRUE(sawAfter);
  }
}

}  // namespace
}  // namespace qeb::itemdb::testing

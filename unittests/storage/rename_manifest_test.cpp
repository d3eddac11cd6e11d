// Replacing several files at once: stopped after any step, the directory
// holds the old files or (once the next opener has finished the manifest)
// the new ones, never a mixture.
#include "storage/rename_manifest.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/io_error.h"
#include "storage/directory_lock.h"
#include "storage/rollback_journal.h"
#include "support/scratch_dir.h"
#include "support/stopped_machine.h"

namespace qeb::storage {
namespace {

using support::ScratchDir;

// The old course: KEY (stored in small letters), INDEX and an old bank; the
// new one, built in a directory of its own, replaces KEY and INDEX, adds
// NEW.BNK and drops OLD.BNK.
void WriteOldCourseAndNewFiles(const ScratchDir& dir) {
  dir.WriteFile("data/qeb~key.fil", "old key");
  dir.WriteFile("data/QEB~IDX.FIL", "old index");
  dir.WriteFile("data/OLD.BNK", "old bank");
  dir.WriteFile("data/QEB~STU.DAT", "students");
  dir.WriteFile("built/QEB~KEY.FIL", "new key");
  dir.WriteFile("built/QEB~IDX.FIL", "new index");
  dir.WriteFile("built/NEW.BNK", "new bank");
}

RenamePlan NewCoursePlan(const ScratchDir& dir) {
  RenamePlan plan;
  plan.staging = {{dir.PathOf("built/QEB~KEY.FIL"), TemporaryName(0)},
                  {dir.PathOf("built/QEB~IDX.FIL"), TemporaryName(1)},
                  {dir.PathOf("built/NEW.BNK"), TemporaryName(2)}};
  plan.renames = {
      {TemporaryName(0), "qeb~key.fil"}, {TemporaryName(1), "QEB~IDX.FIL"}, {TemporaryName(2), "NEW.BNK"}};
  plan.removals = {"OLD.BNK"};
  return plan;
}

std::map<std::string, std::string> Course(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const char* name : {"qeb~key.fil", "QEB~IDX.FIL", "OLD.BNK", "NEW.BNK", "QEB~STU.DAT"})
    files[name] =
        dir.Exists(std::string("data/") + name) ? dir.ReadFile(std::string("data/") + name) : "(none)";
  return files;
}

const std::map<std::string, std::string> kOld = {{"qeb~key.fil", "old key"},
                                                 {"QEB~IDX.FIL", "old index"},
                                                 {"OLD.BNK", "old bank"},
                                                 {"NEW.BNK", "(none)"},
                                                 {"QEB~STU.DAT", "students"}};
const std::map<std::string, std::string> kNew = {{"qeb~key.fil", "new key"},
                                                 {"QEB~IDX.FIL", "new index"},
                                                 {"OLD.BNK", "(none)"},
                                                 {"NEW.BNK", "new bank"},
                                                 {"QEB~STU.DAT", "students"}};

// The next program locks the directory, which finishes what was committed
// and clears away what was not; then it finds the old course or the new one
// and nothing of the swap. Returns the course found.
std::map<std::string, std::string> OpenAsTheNextProgram(const ScratchDir& dir) {
  platform::FileSystem fs(dir.PathOf("data"));
  DirectoryLock lock(fs);
  lock.Acquire(platform::LockMode::kShared);
  lock.Release();
  const auto now = Course(dir);
  EXPECT_TRUE(now == kOld || now == kNew);
  EXPECT_FALSE(dir.Exists(std::string("data/") + kManifestName));
  EXPECT_FALSE(dir.Exists(std::string("data/") + kManifestDraftName));
  for (int n = 0; n < 3; ++n) EXPECT_FALSE(dir.Exists("data/" + TemporaryName(n))) << n;
  return now;
}

TEST(RenameManifestTest, StoppedAfterAnyStepTheNextOpenerSeesTheOldCourseOrTheNew) {
  // Many torn cuts: a cut only shows an order the swap failed to force when
  // it keeps a later change of the directory and loses an earlier one.
  for (const support::SwitchOff& way : support::WaysToSwitchOff(12)) {
    SCOPED_TRACE(way.name);
    bool sawNew = false;
    bool ranToTheEnd = false;
    for (int allowed = 0; allowed < 30 && !ranToTheEnd; ++allowed) {
      SCOPED_TRACE("stopped after " + std::to_string(allowed) + " steps");
      ScratchDir dir;
      WriteOldCourseAndNewFiles(dir);
      {
        platform::FileSystem fs(dir.PathOf("data"));
        fs.SetFlushesReachDisk(false);
        support::PrepareSwitchOff(fs, way);
        const auto tried = support::StopAfterChanges(fs, allowed);
        (void)CommitRenames(fs, NewCoursePlan(dir));
        ranToTheEnd = *tried <= allowed;
        support::SwitchedOff(fs, way, allowed);
      }
      sawNew = OpenAsTheNextProgram(dir) == kNew;
    }
    EXPECT_TRUE(sawNew);
  }
}

// The next opener's repair of a stopped swap can itself be stopped at any
// step, the power cut there too: the opener after it still finds the old
// course or the new one, and nothing the swap left behind.
TEST(RenameManifestTest, ARepairStoppedAnywhereIsFinishedByTheNextOpener) {
  for (const support::SwitchOff& way : support::WaysToSwitchOff(12)) {
    SCOPED_TRACE(way.name);
    bool swapDone = false;
    for (int first = 0; first < 30 && !swapDone; ++first) {
      SCOPED_TRACE("swap stopped after " + std::to_string(first) + " steps");
      bool repairDone = false;
      for (int allowed = 0; allowed < 30 && !repairDone; ++allowed) {
        SCOPED_TRACE("repair stopped after " + std::to_string(allowed) + " steps");
        ScratchDir dir;
        WriteOldCourseAndNewFiles(dir);
        {
          platform::FileSystem fs(dir.PathOf("data"));
          fs.SetFlushesReachDisk(false);
          const auto tried = support::StopAfterChanges(fs, first);
          (void)CommitRenames(fs, NewCoursePlan(dir));
          swapDone = *tried <= first;
        }
        {
          platform::FileSystem fs(dir.PathOf("data"));
          fs.SetFlushesReachDisk(false);
          support::PrepareSwitchOff(fs, way);
          const auto tried = support::StopAfterChanges(fs, allowed);
          bool done = false;
          (void)FinishLeftRenames(fs, done);
          repairDone = *tried <= allowed;
          support::SwitchedOff(fs, way, allowed);
        }
        OpenAsTheNextProgram(dir);
      }
    }
  }
}

// A save commits by its commit write and leaves its journal's invalidation
// unsynced; then a new term replaces the students' files. Were the journal
// found live after a cut, its commit write would not be found in the new
// student file, and its old images would be written over the new files.
TEST(RenameManifestTest, AJournalCommittedBeforeASwapIsNeverRolledBackOntoTheNewFiles) {
  const std::map<std::string, std::string> saved = {{"QEB~STU.DAT", "STUDENTS"},
                                                    {"QEB~RSP.DAT", "RESPONSES"}};
  const std::map<std::string, std::string> newTerm = {{"QEB~STU.DAT", "new students"}, {"QEB~RSP.DAT", ""}};
  const auto files = [](const ScratchDir& dir) {
    std::map<std::string, std::string> now;
    for (const char* name : {"QEB~STU.DAT", "QEB~RSP.DAT"})
      now[name] = dir.ReadFile(std::string("data/") + name);
    return now;
  };
  for (const support::SwitchOff& way : support::WaysToSwitchOff(6)) {
    SCOPED_TRACE(way.name);
    bool ranToTheEnd = false;
    for (int allowed = 0; allowed < 30 && !ranToTheEnd; ++allowed) {
      SCOPED_TRACE("swap stopped after " + std::to_string(allowed) + " steps");
      ScratchDir dir;
      dir.WriteFile("data/QEB~STU.DAT", "students");
      dir.WriteFile("data/QEB~RSP.DAT", "responses");
      dir.WriteFile("built/QEB~STU.DAT", "new students");
      dir.WriteFile("built/QEB~RSP.DAT", "");
      {
        platform::FileSystem fs(dir.PathOf("data"));
        fs.SetFlushesReachDisk(false);
        support::PrepareSwitchOff(fs, way);
        {
          RollbackJournal journal(fs);
          int students = -1;
          int responses = -1;
          ASSERT_EQ(fs.Open("QEB~STU.DAT", platform::OpenMode::kReadWrite, students), 0);
          ASSERT_EQ(fs.Open("QEB~RSP.DAT", platform::OpenMode::kReadWrite, responses), 0);
          const std::string commit = "STUDENTS";
          ASSERT_EQ(journal.Protect(responses, 0, 9), 0);
          ASSERT_EQ(journal.SetCommitWrite(students, 0, reinterpret_cast<const std::uint8_t*>(commit.data()),
                                           commit.size()),
                    0);
          ASSERT_EQ(fs.Write(responses, "RESPONSES", 9), 0);
          ASSERT_EQ(journal.BeforeCommitWrite(), 0);
          ASSERT_EQ(fs.Write(students, commit.data(), commit.size()), 0);
          ASSERT_EQ(journal.Commit(), 0);
          fs.Close(students);
          fs.Close(responses);
        }
        RenamePlan plan;
        plan.staging = {{dir.PathOf("built/QEB~STU.DAT"), TemporaryName(0)},
                        {dir.PathOf("built/QEB~RSP.DAT"), TemporaryName(1)}};
        plan.renames = {{TemporaryName(0), "QEB~STU.DAT"}, {TemporaryName(1), "QEB~RSP.DAT"}};
        const auto tried = support::StopAfterChanges(fs, allowed);
        (void)CommitRenames(fs, plan);
        ranToTheEnd = *tried <= allowed;
        support::SwitchedOff(fs, way, allowed);
      }
      support::OpenAsTheNextProgram(dir.PathOf("data"));
      const auto now = files(dir);
      EXPECT_TRUE(now == saved || now == newTerm) << now.at("QEB~STU.DAT") << " / " << now.at("QEB~RSP.DAT");
    }
    EXPECT_TRUE(ranToTheEnd);
  }
}

}  // namespace
}  // namespace qeb::storage

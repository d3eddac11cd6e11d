// Replacing several files at once: stopped after any step, the directory
// holds the old files or (once the next opener has finished the manifest)
// the new ones, never a mixture.
#include "platform/rename_manifest.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/directory_lock.h"
#include "platform/io_error.h"
#include "support/scratch_dir.h"
#include "support/stopped_machine.h"

namespace qeb::platform {
namespace {

using support::ScratchDir;

// The old course: KEY (stored in small letters), INDEX and an old bank; the
// new one replaces KEY and INDEX, adds NEW.BNK and drops OLD.BNK.
void WriteOldCourseAndNewFiles(const ScratchDir& dir) {
  dir.WriteFile("qeb~key.fil", "old key");
  dir.WriteFile("QEB~IDX.FIL", "old index");
  dir.WriteFile("OLD.BNK", "old bank");
  dir.WriteFile("QEB~STU.DAT", "students");
  dir.WriteFile("QEB~N0.TMP", "new key");
  dir.WriteFile("QEB~N1.TMP", "new index");
  dir.WriteFile("QEB~N2.TMP", "new bank");
}

RenamePlan NewCoursePlan() {
  RenamePlan plan;
  plan.renames = {{"QEB~N0.TMP", "qeb~key.fil"}, {"QEB~N1.TMP", "QEB~IDX.FIL"}, {"QEB~N2.TMP", "NEW.BNK"}};
  plan.removals = {"OLD.BNK"};
  return plan;
}

std::map<std::string, std::string> Course(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const char* name : {"qeb~key.fil", "QEB~IDX.FIL", "OLD.BNK", "NEW.BNK", "QEB~STU.DAT"})
    files[name] = dir.Exists(name) ? dir.ReadFile(name) : "(none)";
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

TEST(RenameManifestTest, StoppedAfterAnyStepTheNextOpenerSeesTheOldCourseOrTheNew) {
  bool sawNew = false;
  for (int allowed = 0; allowed < 30 && !sawNew; ++allowed) {
    SCOPED_TRACE("stopped after " + std::to_string(allowed) + " steps");
    ScratchDir dir;
    WriteOldCourseAndNewFiles(dir);
    {
      FileSystem fs(dir.path());
      fs.SetFlushesReachDisk(false);
      support::StopAfterChanges(fs, allowed);
      (void)CommitRenames(fs, NewCoursePlan());
    }
    FileSystem fs(dir.path());
    DirectoryLock lock(fs);
    lock.Acquire(LockMode::kShared);  // finishes what was committed
    lock.Release();
    const auto now = Course(dir);
    EXPECT_TRUE(now == kOld || now == kNew);
    EXPECT_FALSE(dir.Exists(kManifestName));
    EXPECT_FALSE(dir.Exists(kManifestDraftName));
    sawNew = now == kNew;
  }
  EXPECT_TRUE(sawNew);
}

}  // namespace
}  // namespace qeb::platform

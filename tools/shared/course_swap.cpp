#include "shared/course_swap.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/io_error.h"
#include "platform/letter_case.h"
#include "storage/rename_manifest.h"

namespace qeb::course {

CourseSwap::CourseSwap(const std::string& target, const platform::FileSystem& disk)
    : fs_(target, disk), dir_(fs_) {}

namespace {

// The name the system gives a process ("QEB" for a program started through
// its link), or "" when it cannot be read.
std::string ProcessName(long pid) {
  platform::FileSystem proc("/");
  int handle = -1;
  if (proc.Open("/proc/" + std::to_string(pid) + "/comm", platform::OpenMode::kReadOnly, handle) != 0)
    return {};
  char name[64] = {};
  std::size_t got = 0;
  const int e = proc.Read(handle, name, sizeof name - 1, got);
  proc.Close(handle);
  if (e != 0) return {};
  std::string text(name, got);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Who uses the directory: a program's process where the system can name
// one (it names one even when several hold the lock), else no name.
DirectoryInUse InUseBy(storage::DirectoryLock& lock, const std::string& tool) {
  DirectoryInUse inUse;
  const long pid = lock.PresentProcess();
  if (pid <= 0) {
    inUse.message =
        "the data directory is in use by a running qeb program, which the system cannot name (there may be "
        "several)";
  } else {
    inUse.named.push_back({pid, ProcessName(pid)});
    const std::string& name = inUse.named.back().name;
    inUse.message = "the data directory is in use by a running qeb program: process " + std::to_string(pid) +
                    (name.empty() ? "" : " (" + name + ")") + " uses it, and others may";
  }
  inUse.message += "; end every program that uses it and run " + tool + " again (nothing was changed)";
  return inUse;
}

}  // namespace

std::optional<DirectoryInUse> DirectoryUsers(const std::string& target, const platform::FileSystem& disk,
                                             const std::string& tool) {
  platform::FileSystem probe(target, disk);
  std::string host;
  if (probe.Resolve(storage::kLockFileName, true, host) != 0) return std::nullopt;  // never used yet
  int handle = -1;
  // The presence lock is tried on a lock file opened for writing, as a claim opens it.
  if (probe.Open(storage::kLockFileName, platform::OpenMode::kReadWrite, handle) != 0) return std::nullopt;
  probe.Close(handle);
  storage::DirectoryLock lock(probe);
  if (!lock.OthersPresent()) return std::nullopt;
  return InUseBy(lock, tool);
}

bool CourseSwap::Claim(const std::string& where, Diagnostics& diag, const std::string& tool) {
  if (!dir_.Lock().ClaimSoleUse()) {
    diag.inUse = InUseBy(dir_.Lock(), tool);
    diag.Error({where, 0}, diag.inUse->message);
    return false;
  }
  dir_.Lock().Acquire(platform::LockMode::kExclusive);
  return true;
}

int CourseSwap::Replace(const std::string& built, const std::set<std::string>& oldBanks) {
  std::vector<std::string> names;
  if (int e = fs_.ListDirectory("", names)) return e;
  std::map<std::string, std::string> existing;  // upper-case name -> name as on the disk
  for (const std::string& name : names) existing[platform::UpperLetters(name)] = name;
  std::vector<std::string> builtNames;
  if (int e = fs_.ListDirectory(built, builtNames)) return e;
  // The new files come into the directory under temporary names first, so
  // that the renames of the manifest stay inside one directory.
  storage::RenamePlan plan;
  std::set<std::string> written;
  int n = 0;
  for (const std::string& name : builtNames) {
    const std::string temporary = storage::TemporaryName(n++);
    plan.staging.emplace_back(built + "/" + name, temporary);
    const auto old = existing.find(platform::UpperLetters(name));
    plan.renames.emplace_back(temporary, old != existing.end() ? old->second : name);
    written.insert(platform::UpperLetters(name));
  }
  for (const std::string& bank : oldBanks)
    if (!written.count(bank))
      if (auto old = existing.find(bank); old != existing.end()) plan.removals.push_back(old->second);
  const int e = storage::CommitRenames(fs_, plan);
  dir_.Lock().AdvanceChangeCount();
  return e;
}

}  // namespace qeb::course

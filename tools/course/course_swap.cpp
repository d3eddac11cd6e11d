/*
 * Replaces a data directory's files with a freshly built set. Claim must succeed first: it fails
 * while another program uses the directory, and otherwise takes the exclusive lock. Replace then
 * stages the built files under temporary names, commits renames and removals as one plan, and
 * advances the change count.
 */
#include "course/course_swap.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/io_error.h"
#include "platform/letter_case.h"
#include "storage/rename_manifest.h"

namespace qeb::course {

CourseSwap::CourseSwap(const std::string& target, const platform::FileSystem& disk)
    : fs_(target, disk), dir_(fs_) {}

bool CourseSwap::Claim(const std::string& where, Diagnostics& diag) {
  if (!dir_.Lock().ClaimSoleUse()) {
    diag.Error({where, 0},
               "the data directory is in use by a running qeb program; end every program that uses it and "
               "run qeb-make again (nothing was changed)");
    return false;
  }
  dir_.Lock().Acquire(platform::LockMode::kExclusive);
  return true;
}

int CourseSwap::Replace(const std::string& built, const std::set<std::string>& oldBanks) {
  std::vector<std::string> names;
  if (int e = fs_.ListDirectory("", names)) return e;
  // Names match regardless of letter case, so a new file replaces an old one spelled differently
  // and takes the disk's spelling.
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
  // Old banks the build no longer writes are removed. oldBanks is looked up in the upper-case map,
  // so it must hold upper-case names.
  for (const std::string& bank : oldBanks)
    if (!written.count(bank))
      if (auto old = existing.find(bank); old != existing.end()) plan.removals.push_back(old->second);
  const int e = storage::CommitRenames(fs_, plan);
  // The change count advances even when the commit fails.
  dir_.Lock().AdvanceChangeCount();
  return e;
}

}  // namespace qeb::course

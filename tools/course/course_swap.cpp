#include "course/course_swap.h"

#include <algorithm>
#include <map>

#include "platform/io_error.h"
#include "platform/letter_case.h"
#include "platform/rename_manifest.h"

namespace qeb::course {

namespace fs = std::filesystem;

CourseSwap::CourseSwap(const fs::path& target) : fs_(target.string()), lock_(fs_) {}

bool CourseSwap::Claim(const std::string& where, Diagnostics& diag) {
  if (!lock_.ClaimSoleUse()) {
    diag.Error({where, 0},
               "the data directory is in use by a running qeb program; end every program that uses it and "
               "run qeb-make again (nothing was changed)");
    return false;
  }
  lock_.Acquire(platform::LockMode::kExclusive);
  held_ = true;
  return true;
}

int CourseSwap::Replace(const fs::path& built, const std::set<std::string>& oldBanks) {
  std::map<std::string, std::string> existing;  // upper-case name -> name as on the disk
  for (const auto& entry : fs::directory_iterator(fs_.CurrentDirectory()))
    existing[platform::UpperLetters(entry.path().filename().string())] = entry.path().filename().string();
  // The new files come into the directory under temporary names first, so
  // that the renames of the manifest stay inside one directory.
  platform::RenamePlan plan;
  std::set<std::string> written;
  int n = 0;
  for (const auto& entry : fs::directory_iterator(built)) {
    const std::string name = entry.path().filename().string();
    const std::string temporary = "QEB~N" + std::to_string(n++) + ".TMP";
    if (int e = fs_.Rename(entry.path().string(), temporary)) return e;
    const auto old = existing.find(platform::UpperLetters(name));
    plan.renames.emplace_back(temporary, old != existing.end() ? old->second : name);
    written.insert(platform::UpperLetters(name));
  }
  for (const std::string& bank : oldBanks)
    if (!written.count(bank))
      if (auto old = existing.find(bank); old != existing.end()) plan.removals.push_back(old->second);
  const int e = platform::CommitRenames(fs_, plan);
  if (held_) lock_.AdvanceChangeCount();
  return e;
}

}  // namespace qeb::course

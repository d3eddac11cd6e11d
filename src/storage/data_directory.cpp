#include "storage/data_directory.h"

namespace qeb::storage {

namespace {

// Enough for a whole visit to the test list: a cache that fell further
// behind its own program's commits is refilled.
constexpr std::size_t kOwnCommitsKept = 64;

}  // namespace

DataDirectory::DataDirectory(platform::FileSystem& fs) : fs_(fs), lock_(fs) {}

void DataDirectory::Enter() {
  lock_.DeclarePresence();
  LockHold repaired(&lock_, platform::LockMode::kShared);
}

bool DataDirectory::CacheIsStale(std::optional<std::uint32_t>& seen) {
  const std::uint32_t now = lock_.ChangeCount();
  if (seen) {
    for (const auto& [before, after] : ownCommits_)
      if (*seen == before) *seen = after;
    if (running_ && *seen == running_->first) *seen = running_->second;
  }
  const bool stale = !seen || *seen != now;
  seen = now;
  return stale;
}

void DataDirectory::NoteOwnMove(std::uint32_t before, std::uint32_t after, bool committed) {
  running_.reset();
  if (!committed) {
    running_.emplace(before, after);
    return;
  }
  ownCommits_.emplace_back(before, after);
  if (ownCommits_.size() > kOwnCommitsKept) ownCommits_.pop_front();
}

}  // namespace qeb::storage

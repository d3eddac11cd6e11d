// A machine switched off after its n-th change to the disk: the first
// `allowed` writes, flushes, truncations, renames, removes and directories
// made or removed go through, every later one fails, so nothing after that
// moment reaches the disk. Switched off how: the program killed (every
// change that got through stays), or the power cut (changes since their
// last sync are lost, or torn).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/power_cut.h"
#include "storage/directory_lock.h"
#include "storage/rollback_journal.h"

namespace qeb::support {

inline bool ChangesTheDisk(platform::FileOpKind kind) {
  using platform::FileOpKind;
  return kind == FileOpKind::kWrite || kind == FileOpKind::kSync || kind == FileOpKind::kTruncate ||
         kind == FileOpKind::kRename || kind == FileOpKind::kRemove || kind == FileOpKind::kMakeDir ||
         kind == FileOpKind::kRemoveDir;
}

// Returns the count of changes tried so far: more than allowed once the
// machine has been stopped.
inline std::shared_ptr<int> StopAfterChanges(platform::FileSystem& fs, int allowed) {
  auto seen = std::make_shared<int>(0);
  fs.SetFaultHook([seen, allowed](const platform::FileOp& op) {
    return ChangesTheDisk(op.kind) && ++*seen > allowed ? platform::kDiskWriteError : 0;
  });
  return seen;
}

struct SwitchOff {
  std::string name;
  std::optional<platform::PowerCutMode> cut;  // none: the program was killed
  std::uint32_t seed = 0;
};

// Killed, the power cut with every unsynced change lost, and a few cuts
// with torn sectors (fewer for a long transaction).
inline std::vector<SwitchOff> WaysToSwitchOff(std::uint32_t tornCuts = 3) {
  std::vector<SwitchOff> ways = {{"killed", std::nullopt, 0},
                                 {"power cut", platform::PowerCutMode::kLoseUnsynced, 0}};
  for (std::uint32_t seed = 1; seed <= tornCuts; ++seed)
    ways.push_back({"torn power cut " + std::to_string(seed), platform::PowerCutMode::kTornSectors, seed});
  return ways;
}

// Before the run: the disk starts remembering what a cut would take.
inline void PrepareSwitchOff(platform::FileSystem& fs, const SwitchOff& way) {
  if (way.cut) fs.WatchForPowerCuts();
}

// After the stopped run: the cut, drawn anew for each stop.
inline void SwitchedOff(platform::FileSystem& fs, const SwitchOff& way, int allowed) {
  fs.SetFaultHook(nullptr);
  if (way.cut) fs.CutPower(*way.cut, way.seed * 7919u + static_cast<std::uint32_t>(allowed));
}

// One stopped run: run(disk) on a view of the disk at dir whose flushes
// skip the real disk, stopped after its allowed-th change and switched off
// as way says. True when it was stopped (it tried a change past allowed);
// false when it finished.
template <typename Run>
bool RunSwitchedOff(const std::string& dir, const SwitchOff& way, int allowed, Run&& run) {
  platform::FileSystem disk(dir);
  disk.SetFlushesReachDisk(false);
  PrepareSwitchOff(disk, way);
  const auto changes = StopAfterChanges(disk, allowed);
  run(disk);
  const bool stopped = *changes > allowed;
  SwitchedOff(disk, way, allowed);
  return stopped;
}

// What the next program does first: take the directory's lock, which
// finishes or undoes whatever a stopped program or tool left there.
inline void OpenAsTheNextProgram(const std::string& dataDir) {
  platform::FileSystem files(dataDir);
  storage::DirectoryLock lock(files);
  lock.Acquire(platform::LockMode::kShared);
  lock.Release();
}

// The journal file stays between transactions; once a transaction is done,
// or repaired by the next opener, it says nothing.
inline bool JournalSaysNothing(const std::string& dataDir) {
  platform::FileSystem files(dataDir);
  const storage::JournalState state = storage::InspectJournal(files);
  return state == storage::JournalState::kNone || state == storage::JournalState::kIdle;
}

}  // namespace qeb::support

// A machine switched off after its n-th change to the disk: the first
// `allowed` writes, flushes, truncations, renames, removes and directories
// made or removed go through, every later one fails, so nothing after that
// moment reaches the disk.
#pragma once

#include <memory>

#include "platform/file_system.h"
#include "platform/io_error.h"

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

}  // namespace qeb::support

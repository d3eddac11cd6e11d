// One write transaction on a data directory: the exclusive lock, the change
// count advanced so that other programs drop pages they cached, and the
// rollback journal that undoes every write unless Commit is reached.
#pragma once

#include <optional>

#include "platform/directory_lock.h"
#include "platform/file_system.h"
#include "platform/rollback_journal.h"

namespace qeb::platform {

class WriteTransaction {
 public:
  // Without a lock (a routine tested on its own) nothing is locked or
  // journalled and the writes go straight to the files.
  WriteTransaction(FileSystem& fs, DirectoryLock* lock);
  // Without Commit the journal stays for the next opener to roll back,
  // as after a crash; the lock is let go.
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  // Makes every write of the transaction durable (fdatasync) and removes
  // the journal. A failure raises the I/O error report.
  void Commit();
  // Undoes every write of the transaction at once (it found it cannot
  // finish); the lock is kept until the end of the scope.
  void RollBack();

 private:
  FileSystem& fs_;
  DirectoryLock* lock_;
  std::optional<RollbackJournal> journal_;
};

}  // namespace qeb::platform

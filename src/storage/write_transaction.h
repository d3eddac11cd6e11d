// One write transaction on a data directory: the exclusive lock, the change
// count advanced so that other programs drop pages they cached, and the
// rollback journal that undoes every write unless Commit is reached.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/file_system.h"
#include "platform/record_file.h"
#include "storage/directory_lock.h"
#include "storage/rollback_journal.h"

namespace qeb::storage {

class DataDirectory;

class WriteTransaction {
 public:
  // A transaction on an open data directory. Without one (a routine tested
  // on its own, a file that is this program's alone) nothing is locked or
  // journalled and the writes go straight to the files.
  WriteTransaction(platform::FileSystem& fs, DataDirectory* dir);
  // The same on a bare lock, for the engine's own parts.
  WriteTransaction(platform::FileSystem& fs, DirectoryLock* lock);
  // Without Commit the journal stays for the next opener to roll back,
  // as after a crash; the lock is let go.
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  // Announces that records first .. first + count - 1 of file will be
  // written (the file's end included): all that a transaction announces
  // reaches the disk's journal with one sync, at its first write, where
  // each write not announced costs a sync of its own.
  void WillWrite(platform::RecordFile& file, std::int32_t first, std::int32_t count);
  // The transaction's last write: record of file gets bytes (one whole
  // record) at the commit, once every other write is on the disk; when it
  // is, the transaction has committed, and the journal needs no further
  // sync. Nothing else in the transaction may write that record. Announce
  // it before the first write.
  void CommitWith(platform::RecordFile& file, std::int32_t record, const std::uint8_t* bytes);

  // Makes every write of the transaction durable and removes the journal.
  // A failure raises the I/O error report.
  void Commit();
  // Undoes every write of the transaction at once (it found it cannot
  // finish); the lock is kept until the end of the scope.
  void RollBack();

 private:
  platform::FileSystem& fs_;
  DataDirectory* dir_ = nullptr;
  DirectoryLock* lock_;
  std::optional<RollbackJournal> journal_;
  platform::RecordFile* commitFile_ = nullptr;
  std::int32_t commitRecord_ = 0;
  std::vector<std::uint8_t> commitBytes_;
  std::uint32_t countAfter_ = 0;  // the change count this transaction advanced to
};

}  // namespace qeb::storage

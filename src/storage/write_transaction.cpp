#include "storage/write_transaction.h"

#include "platform/io_error.h"
#include "storage/data_directory.h"

namespace qeb::storage {

WriteTransaction::WriteTransaction(platform::FileSystem& fs, DataDirectory* dir)
    : WriteTransaction(fs, dir != nullptr ? &dir->Lock() : nullptr) {
  dir_ = dir;
  if (dir_ != nullptr && journal_) dir_->NoteOwnMove(countAfter_ - 1, countAfter_, false);
}

WriteTransaction::WriteTransaction(platform::FileSystem& fs, DirectoryLock* lock) : fs_(fs), lock_(lock) {
  if (lock_ == nullptr) return;
  // A transaction inside another is part of it: one journal, one commit.
  const bool nested = lock_->Held() == platform::LockMode::kExclusive;
  lock_->Acquire(platform::LockMode::kExclusive);
  if (nested) return;
  try {
    // Advanced before the first write, so that no program can keep trusting
    // pages it cached from before this transaction.
    countAfter_ = lock_->AdvanceChangeCount();
  } catch (...) {
    lock_->Release();
    throw;
  }
  journal_.emplace(fs);
}

WriteTransaction::~WriteTransaction() {
  if (dir_ != nullptr && journal_) dir_->NoteOwnEnd();
  journal_.reset();
  if (lock_ != nullptr) lock_->Release();
}

void WriteTransaction::Commit() {
  if (!journal_) return;
  if (int e = journal_->Commit()) platform::RaiseIoError(e, kJournalName, "committing");
  journal_.reset();
  if (dir_ != nullptr) dir_->NoteOwnMove(countAfter_ - 1, countAfter_, true);
}

void WriteTransaction::RollBack() {
  if (!journal_) return;
  if (dir_ != nullptr) dir_->NoteOwnEnd();
  journal_.reset();  // detached; its file stays for the roll-back
  bool rolledBack = false;
  if (int e = RollBackLeftJournal(fs_, rolledBack)) platform::RaiseIoError(e, kJournalName, "rolling back");
  lock_->AdvanceChangeCount();
}

}  // namespace qeb::storage

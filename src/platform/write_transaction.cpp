#include "platform/write_transaction.h"

#include "platform/io_error.h"

namespace qeb::platform {

WriteTransaction::WriteTransaction(FileSystem& fs, DirectoryLock* lock) : fs_(fs), lock_(lock) {
  if (lock_ == nullptr) return;
  // A transaction inside another is part of it: one journal, one commit.
  const bool nested = lock_->Held() == LockMode::kExclusive;
  lock_->Acquire(LockMode::kExclusive);
  if (nested) return;
  try {
    // Advanced before the first write, so that no program can keep trusting
    // pages it cached from before this transaction.
    lock_->AdvanceChangeCount();
  } catch (...) {
    lock_->Release();
    throw;
  }
  journal_.emplace(fs);
}

WriteTransaction::~WriteTransaction() {
  journal_.reset();
  if (lock_ != nullptr) lock_->Release();
}

void WriteTransaction::Commit() {
  if (!journal_) return;
  if (int e = journal_->Commit()) RaiseIoError(e, kJournalName, "committing");
  journal_.reset();
}

void WriteTransaction::RollBack() {
  if (!journal_) return;
  journal_.reset();  // detached; its file stays for the roll-back
  bool rolledBack = false;
  if (int e = RollBackLeftJournal(fs_, rolledBack)) RaiseIoError(e, kJournalName, "rolling back");
  lock_->AdvanceChangeCount();
}

}  // namespace qeb::platform

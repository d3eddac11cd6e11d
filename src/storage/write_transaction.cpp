/*
 * Takes the exclusive lock for a write transaction. Only the outermost transaction on a lock
 * advances the change count and keeps a RollbackJournal, so a nested one writes under the outer
 * one's journal and commit. WillWrite and CommitWith give the journal byte ranges worked out as
 * record number times record size. Commit makes the commit write only after BeforeCommitWrite,
 * then commits the journal. RollBack detaches the journal and replays the file it leaves.
 */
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

void WriteTransaction::WillWrite(platform::RecordFile& file, std::int32_t first, std::int32_t count) {
  if (!journal_ || count <= 0) return;
  const auto size = static_cast<std::int64_t>(file.RecordSize());
  // The products are taken in 64 bits. For 128-byte records, first 3 and count 2 become 256 bytes
  // at offset 384.
  if (int e = journal_->Protect(file.Handle(), first * size, static_cast<std::size_t>(count * size)))
    platform::RaiseIoError(e, kJournalName, "writing");
}

void WriteTransaction::CommitWith(platform::RecordFile& file, std::int32_t record,
                                  const std::uint8_t* bytes) {
  commitFile_ = &file;
  commitRecord_ = record;
  // The bytes are copied, and kept even without a journal, so Commit still makes the write later.
  commitBytes_.assign(bytes, bytes + file.RecordSize());
  if (!journal_) return;
  const auto size = static_cast<std::int64_t>(file.RecordSize());
  if (int e = journal_->SetCommitWrite(file.Handle(), record * size, bytes, file.RecordSize()))
    platform::RaiseIoError(e, kJournalName, "writing");
}

void WriteTransaction::Commit() {
  if (commitFile_ != nullptr) {
    if (journal_) {
      if (int e = journal_->BeforeCommitWrite()) platform::RaiseIoError(e, kJournalName, "committing");
    }
    commitFile_->Seek(commitRecord_);
    commitFile_->Write(commitBytes_.data());
    // Cleared so that a repeated Commit does not make the write again.
    commitFile_ = nullptr;
  }
  if (!journal_) return;
  if (int e = journal_->Commit()) platform::RaiseIoError(e, kJournalName, "committing");
  // With the journal gone, the destructor skips NoteOwnEnd and a later RollBack does nothing.
  journal_.reset();
  if (dir_ != nullptr) dir_->NoteOwnMove(countAfter_ - 1, countAfter_, true);
}

void WriteTransaction::RollBack() {
  commitFile_ = nullptr;
  if (!journal_) return;
  if (dir_ != nullptr) dir_->NoteOwnEnd();
  // Dropping the journal stops the watching, and its file stays live on the disk.
  // RollBackLeftJournal then puts back the old images and cuts the files to their old sizes.
  journal_.reset();  // detached; its file stays for the roll-back
  bool rolledBack = false;
  if (int e = RollBackLeftJournal(fs_, rolledBack)) platform::RaiseIoError(e, kJournalName, "rolling back");
  // Advanced again because the roll-back rewrote files that other programs may have cached since
  // the first advance.
  lock_->AdvanceChangeCount();
}

}  // namespace qeb::storage

// The rollback journal of a write transaction: before a transaction first
// changes bytes of a file, their old image goes to "QEB~JNL.DAT" beside the
// file, and the journal reaches the disk before the file is written. A
// transaction that announces the bytes it will change (Protect) gets all
// their images into the journal with one sync, at its first write. At
// commit the files are made durable and the journal is invalidated and
// removed. A journal found later belongs to a transaction that never
// committed: rolling it back puts the old images back and cuts the files
// to their old sizes, so the data is as it was before that transaction.
//
// A transaction may instead end with a commit write: one last write whose
// new bytes the journal holds too, made only once every other write is on
// the disk. Once those bytes are on the disk the transaction has committed,
// and no invalidation is needed: a journal whose commit write is found in
// its file is a committed one, left over, and is removed, not rolled back.
// (A later transaction makes its own journal, syncing the directory, before
// it can change those bytes again, so a left-over journal never outlives
// its commit write.)
//
// The journal file: a 16-byte header (the 8 bytes "QEB~JNL1", then 8 zero
// bytes), then entries, each
//   kind (1 byte: 1 old size, 2 old image, 3 the commit write's new bytes),
//   name length (1), name, offset (8, little-endian), length (4), the
//   bytes (length), check (4): FNV-1a of everything before it in the entry.
// A size entry carries the file's old size as its offset and length 0. An
// entry whose check fails is a torn write: it and everything behind it
// never protected a write, since a file is written only after its entry is
// on the disk. A header that does not begin with the magic is a committed
// (or never started) journal.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace qeb::storage {

inline constexpr const char* kJournalName = "QEB~JNL.DAT";

class RollbackJournal : public platform::WriteJournal {
 public:
  // Watches the writes of fs from now on; the journal file itself is made
  // at the first write that needs it.
  explicit RollbackJournal(platform::FileSystem& fs);
  // Stops watching. Without a commit the journal stays on the disk for the
  // next opener to roll back, as after a crash.
  ~RollbackJournal() override;
  RollbackJournal(const RollbackJournal&) = delete;
  RollbackJournal& operator=(const RollbackJournal&) = delete;

  // Announces that count bytes at offset of the file open as handle will
  // be written: their old image (and the file's old size) goes to the
  // journal now, and reaches the disk with the journal's next sync, before
  // the first write. Returns 0 or an error number.
  int Protect(int handle, std::int64_t offset, std::size_t count);
  // Makes bytes at offset of handle the commit write (see above); their
  // old image is protected too. Without a change to those bytes there is
  // no commit write, and the commit invalidates the journal instead.
  int SetCommitWrite(int handle, std::int64_t offset, const std::uint8_t* bytes, std::size_t count);
  // Before the commit write: the journal and every file written so far
  // reach the disk.
  int BeforeCommitWrite();

  // The transaction's commit point. With a commit write (made by now): that
  // file reaches the disk and the journal is removed. Without one: every
  // written file reaches the disk, then the journal is invalidated and
  // removed. Returns 0 or an error number.
  int Commit();

  int BeforeWrite(int handle, std::int64_t offset, std::size_t count) override;
  int BeforeClose(int handle) override;

 private:
  struct Watched {
    std::int64_t oldSize = -1;                  // -1: not yet recorded
    std::map<std::int64_t, std::size_t> saved;  // offset -> length of saved old images
  };
  int Append(std::uint8_t kind, const std::string& name, std::int64_t offset, const std::uint8_t* data,
             std::size_t length);
  int EnsureFile();
  int SyncJournal();
  int SyncWrittenFiles();
  void Detach();

  platform::FileSystem& fs_;
  int handle_ = -1;  // the journal file, once made
  std::int64_t end_ = 0;
  std::map<std::string, Watched> watched_;  // by upper-case name
  std::set<int> dirty_;                     // handles written since the start
  bool attached_ = false;
  bool unsynced_ = false;     // entries appended since the journal's last sync
  bool commitWrite_ = false;  // the journal holds a commit write
  bool committing_ = false;   // the commit write may be made now
  std::string commitFile_;    // upper-case name
  std::int64_t commitOffset_ = 0;
  std::size_t commitCount_ = 0;
};

// Rolls back a journal left behind by a transaction that did not commit;
// rolledBack tells whether there was one to roll back. A committed journal
// that was not yet removed is removed. Returns 0 or an error number.
int RollBackLeftJournal(platform::FileSystem& fs, bool& rolledBack);
// True when a journal that would be rolled back lies in the current
// directory (the write-protected inspector reports it).
bool LiveJournalLeft(platform::FileSystem& fs);

}  // namespace qeb::storage

// The rollback journal of a write transaction: before a transaction first
// changes bytes of a file, their old image goes to "QEB~JNL.DAT" beside the
// file, and the journal reaches the disk before the file is written. A
// transaction that announces the bytes it will change (Protect) gets all
// their images into the journal with one sync, at its first write. At
// commit the files are made durable and the journal is invalidated. A live
// journal found later belongs to a transaction that never committed:
// rolling it back puts the old images back and cuts the files to their old
// sizes, so the data is as it was before that transaction.
//
// The journal file stays in place between transactions (made once, its
// name synced then), so that a transaction needs no sync of the directory:
// each one writes its header and entries over the last one's from the
// start of the file. The header carries a salt, one more than the last
// transaction's, that every entry's check includes: entries of earlier
// transactions left beyond the new ones never pass for the new
// transaction's.
//
// A transaction may instead end with a commit write: one last write whose
// new bytes the journal holds too, made only once every other write is on
// the disk. Once those bytes are on the disk the transaction has committed;
// the journal's header is then overwritten without a sync. A live journal
// whose commit write is found in its file is a committed one whose
// invalidation did not reach the disk, and is invalidated, not rolled back.
// The commit write's entry comes first, in the journal's first 512-byte
// sector with the header: when the next transaction writes its own journal
// over that one, a power cut leaves that sector wholly old or wholly new,
// so the header on the disk always comes with its own commit write. (That
// next transaction's journal reaches the disk before its first write to a
// data file, so a left-over journal never outlives its commit write; a
// replacement of files first makes the journal's invalidation durable.)
//
// The journal file: a 16-byte header (the 8 bytes "QEB~JNL2", the salt, 4
// bytes little-endian, then 4 zero bytes), then entries, each
//   kind (1 byte: 1 old size, 2 old image, 3 the commit write's new bytes),
//   name length (1), name, offset (8, little-endian), length (4), the
//   bytes (length), check (4): FNV-1a of the salt and then everything before
//   it in the entry.
// A size entry carries the file's old size as its offset and length 0. An
// entry whose check fails is a torn write or an earlier transaction's: it
// and everything behind it never protected a write, since a file is written
// only after its entry is on the disk. A header that does not begin with
// the magic is an invalidated (or never started) journal. A journal of the
// first form ("QEB~JNL1", no salt in its checks, removed after each
// commit), left by an older program, is rolled back the same way.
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
  // Watches the writes of fs from now on; the journal file is opened (made
  // when missing) at the first image, and written at the first sync.
  explicit RollbackJournal(platform::FileSystem& fs);
  // Stops watching. Without a commit a journal that reached the disk stays
  // live for the next opener to roll back, as after a crash.
  ~RollbackJournal() override;
  RollbackJournal(const RollbackJournal&) = delete;
  RollbackJournal& operator=(const RollbackJournal&) = delete;

  // Announces that count bytes at offset of the file open as handle will
  // be written: their old image (and the file's old size) goes to the
  // journal now, and reaches the disk with the journal's next sync, before
  // the first write. Returns 0 or an error number.
  int Protect(int handle, std::int64_t offset, std::size_t count);
  // Makes bytes at offset of handle the commit write (see above); their
  // old image is protected too. Without a change to those bytes, or once
  // the journal is on the disk (announce it before the first write), there
  // is no commit write, and the commit invalidates the journal instead.
  int SetCommitWrite(int handle, std::int64_t offset, const std::uint8_t* bytes, std::size_t count);
  // Before the commit write: the journal and every file written so far
  // reach the disk.
  int BeforeCommitWrite();

  // The transaction's commit point. With a commit write (made by now): that
  // file reaches the disk and the journal's header is overwritten. Without
  // one: every written file reaches the disk, then the journal is
  // invalidated and synced. Returns 0 or an error number.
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
  int handle_ = -1;  // the journal file, once opened
  std::uint32_t salt_ = 0;
  bool onDisk_ = false;                // the header and the first entries were written
  std::vector<std::uint8_t> waiting_;  // entries not yet written (before the first sync)
  std::vector<std::uint8_t> commitEntry_;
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

// What a journal file in the current directory says.
enum class JournalState {
  kNone,       // there is none
  kIdle,       // invalidated: nothing to do
  kCommitted,  // live, but its commit write is in its file: to be invalidated
  kLive,       // a transaction that did not commit: to be rolled back
};
JournalState InspectJournal(platform::FileSystem& fs);

// Rolls back a journal left behind by a transaction that did not commit;
// rolledBack tells whether there was one to roll back. A committed journal
// whose invalidation did not reach the disk is invalidated (again without a
// sync). The file stays
// for the next transaction. Returns 0 or an error number.
int RollBackLeftJournal(platform::FileSystem& fs, bool& rolledBack);
// True when a journal that would be rolled back lies in the current
// directory (the write-protected inspector reports it).
bool LiveJournalLeft(platform::FileSystem& fs);
// Makes the journal's last invalidation durable, before files are replaced
// by renames: a committed journal's commit write could not be recognised
// in a replaced file. Returns 0 or an error number.
int SettleJournal(platform::FileSystem& fs);

}  // namespace qeb::storage

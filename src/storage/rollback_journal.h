// The rollback journal of a write transaction: before a transaction first
// changes bytes of a file, their old image goes to "QEB~JNL.DAT" beside the
// file, and the journal reaches the disk before the file is written. At
// commit the files are made durable and the journal is invalidated and
// removed. A journal found later belongs to a transaction that never
// committed: rolling it back puts the old images back and cuts the files
// to their old sizes, so the data is as it was before that transaction.
//
// The journal file: a 16-byte header (the 8 bytes "QEB~JNL1", then 8 zero
// bytes), then entries, each
//   kind (1 byte: 1 old size, 2 old image), name length (1), name,
//   offset (8, little-endian), length (4), the old bytes (length),
//   check (4): FNV-1a of everything before it in the entry.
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

  // Makes every written file durable, then invalidates and removes the
  // journal: the transaction's commit point. Returns 0 or an error number.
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
  void Detach();

  platform::FileSystem& fs_;
  int handle_ = -1;  // the journal file, once made
  std::int64_t end_ = 0;
  std::map<std::string, Watched> watched_;  // by upper-case name
  std::set<int> dirty_;                     // handles written since the start
  bool attached_ = false;
};

// Rolls back a journal left behind by a transaction that did not commit;
// rolledBack tells whether there was one to roll back. A committed journal
// that was not yet removed is removed. Returns 0 or an error number.
int RollBackLeftJournal(platform::FileSystem& fs, bool& rolledBack);
// True when a journal that would be rolled back lies in the current
// directory (the write-protected inspector reports it).
bool LiveJournalLeft(platform::FileSystem& fs);

}  // namespace qeb::storage

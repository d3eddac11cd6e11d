// The key file "QEB~KEY.FIL": every item key and student name of the data
// directory with its record number, kept as a paged digital tree of key
// fragments. A KeyFile reads and writes its pages through a cache of its
// own, and a search leaves a cursor (the KeyPath) on the entry where it
// ended; the record operations below work on the entry at the cursor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qeb::platform {
class FileSystem;
}
namespace qeb::storage {
class DataDirectory;
}

namespace qeb::itemdb {

inline constexpr const char* kKeyFileName = "QEB~KEY.FIL";
inline constexpr int kMaxKeyLength = 32;

enum class KeySearchMode { kFind, kAdd };

// How a search ended. Keys have 1 to 32 bytes; any other key is not found
// and never stored.
enum class KeySearchOutcome {
  kNotFound,        // no entry leads to the key's record; adding: nothing stored (a damaged file)
  kFound,           // the key's own entry, carrying the record
  kPrefixHit,       // the key ends inside a longer key's fragment; the record is that entry's
  kFoundNoRecord,   // the key's own entry, which only leads to longer keys
  kAdded,           // stored with the record given
  kAlreadyPresent,  // adding: the key has its own entry already, with a record or not
};

struct KeySearchResult {
  KeySearchOutcome outcome = KeySearchOutcome::kNotFound;
  // The record of the entry at the cursor: set for kFound, kPrefixHit and
  // kAdded, -1 otherwise.
  std::int16_t record = -1;
};

struct KeyFileState;

class KeyFile {
 public:
  // The file is name in files; with a directory, searches read under its
  // lock and drop the cached pages when another program changed it.
  explicit KeyFile(platform::FileSystem& files, std::string name = kKeyFileName,
                   storage::DataDirectory* directory = nullptr);
  KeyFile(const KeyFile&) = delete;
  KeyFile& operator=(const KeyFile&) = delete;
  ~KeyFile();  // closes a file left open, without reporting; nothing is written

  // Opens the file; only a missing one is created (with its header page).
  // One that is there but cannot be opened raises the I/O error report.
  void Open();
  void Close();
  bool IsOpen() const;
  // The data directory to follow from now on; none for a file of this
  // program's alone.
  void Follow(storage::DataDirectory* directory);
  // Lets go of every cached page (pages are written when changed, so this
  // writes nothing); the cursor stays.
  void DropCache();

  // Finds key, or adds it with record; record is not used by a find.
  KeySearchResult KeySearch(KeySearchMode mode, std::string_view key, std::int16_t record = -1);
  // The full key of the entry at the cursor (empty for an empty path).
  std::string KeyCurrentKey();
  // Gives the entry at the cursor that only leads to longer keys (where a
  // find ended exactly) the record, in the same place. False when the
  // cursor does not stand on such an entry; nothing is written then.
  bool GiveRecordAtCursor(std::int16_t record);
  // Adds key with record; a key that so far only leads to longer keys gets
  // the record on its entry. True when the key now carries record, false
  // when it holds a record of its own already or cannot be stored.
  bool AddKeyRecord(std::string_view key, std::int16_t record);
  // Makes the entry where the last find ended exactly carry record, whether
  // it carried one before or not (a key whose record was lost or belongs to
  // another name is given a new one). False when the last find did not end
  // exactly on an entry; nothing is written then.
  bool SetRecordAtCursor(std::int16_t record);

 private:
  friend KeyFileState& PagesOf(KeyFile& kf);
  std::unique_ptr<KeyFileState> state_;
};

}  // namespace qeb::itemdb

// Search and insertion in the key file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "itemdb/key_file.h"

namespace qeb::itemdb {

inline constexpr int kFindMode = 1;
inline constexpr int kAddMode = 2;

// Mode 1 finds key, mode 2 adds it with recordNo. On return recordNo holds
// the record of the entry at the cursor, or -1 (not found, no record, or in
// mode 2 the key was present already).
void KeySearch(KeyFile& kf, int mode, std::string_view key, std::int16_t& recordNo);
// The full key of the entry at the cursor (empty for an empty path).
std::string KeyCurrentKey(KeyFile& kf);
// Gives the ChildOnly entry at the cursor (where a find ended exactly) the
// record, turning it into a ChildAndRecord entry in the same place. False
// when the cursor does not stand on such an entry; nothing is written then.
bool GiveRecordAtCursor(KeyFile& kf, std::int16_t record);
// Adds key with record; a key that so far only leads to longer keys (its
// entry holds no record) gets the record on that entry. True when the key
// now carries record, false when it holds a record of its own already or
// cannot be stored.
bool AddKeyRecord(KeyFile& kf, std::string_view key, std::int16_t record);

// Makes the entry where the last find ended exactly carry record, whether
// it carried one before or not (a key whose record was lost or belongs to
// another name is given a new one). False when the last find did not end
// exactly on an entry; nothing is written then.
bool SetRecordAtCursor(KeyFile& kf, std::int16_t record);

}  // namespace qeb::itemdb

// Inside the key file: its 128-byte pages, the page cache (a list in order
// of first access, with an index beside it), the cursor's path and the node
// pools, with the page and entry operations the search is built from. Only
// the item database's own sources and unit tests include this header; the
// rest of the program works through the KeyFile object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "itemdb/key_file.h"
#include "platform/record_file.h"
#include "storage/data_directory.h"

namespace qeb::itemdb {

inline constexpr int kKeyPageSize = 128;
inline constexpr int kEntryAreaEnd = 124;  // positions 1..124; 124 or more is the end

enum EntryKind : std::uint8_t { kEndOfEntries = 0, kChildOnly = 1, kRecordOnly = 2, kChildAndRecord = 3 };

// One page as stored: NextPage, PrevPage, then the EntryArea.
struct KeyPage {
  std::array<std::uint8_t, kKeyPageSize> bytes{};
  std::int16_t NextPage() const;
  std::int16_t PrevPage() const;
  void SetNextPage(std::int16_t n);
  void SetPrevPage(std::int16_t n);
  // Byte at EntryArea position p (1-based; byte p + 3 of the page).
  std::uint8_t& At(int pos) { return bytes[static_cast<std::size_t>(pos + 3)]; }
  std::uint8_t At(int pos) const { return bytes[static_cast<std::size_t>(pos + 3)]; }
};

struct CachedPage {
  CachedPage* Next = nullptr;
  std::int16_t PageNo = -1;
  KeyPage Page;
};

struct PathNode {
  PathNode* Next = nullptr;  // the node below
  std::int16_t Level = 0;
  std::int16_t PageNo = 0;
  std::int16_t EntryIndex = 1;
};

// The free lists of page and path nodes. Nodes are recycled and never given
// back to the heap before the key file goes.
struct KeyPools {
  CachedPage* PagePool = nullptr;
  PathNode* PathPool = nullptr;
  std::vector<std::unique_ptr<CachedPage>> PageStorage;
  std::vector<std::unique_ptr<PathNode>> PathStorage;
};

// Everything a KeyFile object holds.
struct KeyFileState {
  platform::RecordFile File;  // 128-byte records
  CachedPage* PageCache = nullptr;
  PathNode* Path = nullptr;  // top of the KeyPath
  KeyPools Pools;
  // Finds cached pages without walking the list; the list keeps its order.
  std::unordered_map<std::int16_t, CachedPage*> CacheIndex;
  // True when the last search ended exactly at the entry at the cursor (the
  // whole key used up on the entry's last fragment byte).
  bool CursorOnExactHit = false;
  // The data directory, when other programs may use it; none for a key
  // file that is this program's alone.
  storage::DataDirectory* Directory = nullptr;
  // The directory's change count when the cached pages were last trusted.
  std::optional<std::uint32_t> SeenChange;
};

// The state behind a key file, for the item database's own code.
KeyFileState& PagesOf(KeyFile& kf);

CachedPage* GetPage(KeyFileState& kf, std::int16_t n);
// Like GetPage, but never appends: a page past the last one is none.
CachedPage* ReadPage(KeyFileState& kf, std::int16_t n);
// Drops every cached page when another program (or a roll-back) changed the
// directory since they were read; call under the directory lock.
void FollowDirectoryChanges(KeyFileState& kf);
CachedPage* AllocatePage(KeyFileState& kf);
void LinkPage(KeyFileState& kf, std::int16_t n, std::int16_t prev, std::int16_t next);
void ReleaseCachedPage(KeyFileState& kf, CachedPage* page);

// Entry operations on a page in memory (positions 1..124, indexes from 1).
int EntrySize(const KeyPage& page, int pos);
int EndPos(const KeyPage& page);
int EntryIndexOf(const KeyPage& page, int pos);
int EntryPosOf(const KeyPage& page, int index);
void EntryData(const KeyPage& page, int pos, std::int16_t& child, std::int16_t& record);
void GetEntry(const KeyPage& page, int pos, int& kind, int& length, std::uint8_t fragment[kMaxKeyLength],
              std::int16_t& child, std::int16_t& record);
// Writes an entry of key bytes from..to (1-based) at pos; pos ends behind it.
void PutEntry(KeyPage& page, int& pos, int kind, const std::uint8_t* key, int from, int to,
              std::int16_t child, std::int16_t record);

void PathSet(KeyFileState& kf, std::int16_t pageNo, std::int16_t index, std::int16_t level);
void ClearPath(KeyFileState& kf);

}  // namespace qeb::itemdb

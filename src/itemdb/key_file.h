// The key file "QEB~KEY.FIL": a paged digital tree of key fragments in
// 128-byte pages, read and written through a page cache, with a cursor
// (the KeyPath) that remembers where the last search ended.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/record_file.h"
#include "storage/data_directory.h"

namespace qeb::itemdb {

inline constexpr int kKeyPageSize = 128;
inline constexpr int kEntryAreaEnd = 124;  // positions 1..124; 124 or more is the end
inline constexpr int kMaxKeyLength = 32;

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

// The free lists of page and path nodes, shared by all key files of a run.
// Nodes are recycled and never given back to the heap before the run ends.
struct KeyPools {
  CachedPage* PagePool = nullptr;
  PathNode* PathPool = nullptr;
  std::vector<std::unique_ptr<CachedPage>> PageStorage;
  std::vector<std::unique_ptr<PathNode>> PathStorage;
};

struct KeyFile {
  platform::RecordFile File;  // 128-byte records
  CachedPage* PageCache = nullptr;
  PathNode* Path = nullptr;  // top of the KeyPath
  KeyPools* Pools = nullptr;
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

// Assign File (name, 128-byte records) and Pools before KeyFileOpen.
void KeyFileOpen(KeyFile& kf);
void KeyFileClose(KeyFile& kf);
CachedPage* GetPage(KeyFile& kf, std::int16_t n);
// Like GetPage, but never appends: a page past the last one is none.
CachedPage* ReadPage(KeyFile& kf, std::int16_t n);
// Drops every cached page when another program (or a roll-back) changed the
// directory since they were read; call under the directory lock.
void FollowDirectoryChanges(KeyFile& kf);
CachedPage* AllocatePage(KeyFile& kf);
void LinkPage(KeyFile& kf, std::int16_t n, std::int16_t prev, std::int16_t next);
void ReleaseCachedPage(KeyFile& kf, CachedPage* page);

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

void PathSet(KeyFile& kf, std::int16_t pageNo, std::int16_t index, std::int16_t level);
void ClearPath(KeyFile& kf);

}  // namespace qeb::itemdb

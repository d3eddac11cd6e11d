// Search and insertion in the key file's tree. A search walks one level's
// sibling chain entry by entry, descends where a fragment is used up, and
// leaves the cursor on the entry where it ended; an add keeps the tree
// compressed by splitting an entry where a new key leaves its fragment.
#include <array>
#include <cstring>
#include <vector>

#include "itemdb/key_file.h"
#include "itemdb/key_pages.h"
#include "platform/little_endian.h"

namespace qeb::itemdb {

namespace {

using KeyBytes = std::array<std::uint8_t, kMaxKeyLength>;

// The pages one search has entered. A sound tree never brings a search to
// the same page twice, so a repeat means a loop in a damaged file; as every
// page can be entered once, the walk is bounded by the file's page count.
class VisitedPages {
 public:
  // True when page was entered before; records it otherwise.
  bool Repeat(std::int16_t page) {
    for (int i = 0; i < count_; ++i)
      if (first_[static_cast<std::size_t>(i)] == page) return true;
    for (std::int16_t seen : more_)
      if (seen == page) return true;
    if (count_ < static_cast<int>(first_.size())) {
      first_[static_cast<std::size_t>(count_++)] = page;
    } else {
      more_.push_back(page);
    }
    return false;
  }

 private:
  std::array<std::int16_t, 48> first_{};  // enough for any sound search
  int count_ = 0;
  std::vector<std::int16_t> more_;
};

struct Comparison {
  int Matched;
  int Outcome;  // 0 equal, -1 key ends inside, 1 fragment ends, -2 key below, 2 key above
};

// Called only on an entry that EntrySize accepts, so the fragment lies
// inside the page; the bounds are tested before the bytes are read.
Comparison CompareFragment(const std::uint8_t* key, int keyPos, int keyLen, const KeyPage& page, int pos) {
  int k = keyPos;
  int j = pos + 2;
  const int last = pos + 1 + page.At(pos + 1);
  while (j <= last && k <= keyLen && key[k - 1] == page.At(j)) {
    ++k;
    ++j;
  }
  const int matched = k - 1;
  if (j > last && k > keyLen) return {matched, 0};
  if (k > keyLen) return {matched, -1};
  if (j > last) return {matched, 1};
  if (key[k - 1] < page.At(j)) return {matched, -2};
  return {matched, 2};
}

// Position 124 or more is the end by itself; no marker byte lies there.
void PutEndMarker(KeyPage& page, int pos) {
  if (pos <= kEntryAreaEnd) page.At(pos) = kEndOfEntries;
}

// Copies the entries of from at positions first..last (bytes) to position to.
void CopyEntries(const KeyPage& from, int first, int last, KeyPage& into, int to) {
  if (last < first) return;
  std::memmove(&into.At(to), &from.bytes[static_cast<std::size_t>(first + 3)],
               static_cast<std::size_t>(last - first + 1));
}

std::int16_t TopLevel(const KeyFileState& kf) {
  return kf.Path == nullptr ? 0 : kf.Path->Level;
}

// Writes a new entry at pos of P, keeping the chain's order; chains in new
// pages behind P when P cannot hold it. On return P and pos name the new
// entry, and so does the cursor's top node.
void InsertEntry(KeyFileState& kf, const std::uint8_t* key, int from, int to, int kind, std::int16_t child,
                 std::int16_t record, CachedPage*& P, int& pos) {
  const int need = (to - from + 1) + (kind == kChildAndRecord ? 6 : 4);
  const int end = EndPos(P->Page);
  const std::int16_t level = TopLevel(kf);

  if (end + need <= kEntryAreaEnd) {
    std::memmove(&P->Page.At(pos + need), &P->Page.At(pos), static_cast<std::size_t>(end - pos + 1));
    int at = pos;
    PutEntry(P->Page, at, kind, key, from, to, child, record);
    LinkPage(kf, P->PageNo, P->Page.PrevPage(), P->Page.NextPage());
    PathSet(kf, P->PageNo, static_cast<std::int16_t>(EntryIndexOf(P->Page, pos)), level);
    return;
  }

  CachedPage* N = AllocatePage(kf);
  if ((pos - 1) + need <= kEntryAreaEnd) {
    // The entries in front of pos and the new one stay; the rest move on.
    CopyEntries(P->Page, pos, end - 1, N->Page, 1);
    PutEndMarker(N->Page, end - pos + 1);
    int at = pos;
    PutEntry(P->Page, at, kind, key, from, to, child, record);
    PutEndMarker(P->Page, at);
    PathSet(kf, P->PageNo, static_cast<std::int16_t>(EntryIndexOf(P->Page, pos)), level);
    LinkPage(kf, N->PageNo, P->PageNo, P->Page.NextPage());
  } else if ((end - pos + 1) + need <= kEntryAreaEnd) {
    // The new entry leads the entries from pos on in the new page.
    int at = 1;
    PutEntry(N->Page, at, kind, key, from, to, child, record);
    CopyEntries(P->Page, pos, end - 1, N->Page, at);
    PutEndMarker(N->Page, at + (end - pos));
    PutEndMarker(P->Page, pos);
    LinkPage(kf, N->PageNo, P->PageNo, P->Page.NextPage());
    P = N;
    pos = 1;
    PathSet(kf, N->PageNo, 1, level);
  } else {
    // The entries from pos on go to one new page, the new entry to another
    // chained in between.
    CopyEntries(P->Page, pos, end - 1, N->Page, 1);
    PutEndMarker(N->Page, end - pos + 1);
    PutEndMarker(P->Page, pos);
    LinkPage(kf, N->PageNo, P->PageNo, P->Page.NextPage());
    CachedPage* N2 = AllocatePage(kf);
    int at = 1;
    PutEntry(N2->Page, at, kind, key, from, to, child, record);
    PutEndMarker(N2->Page, at);
    LinkPage(kf, N2->PageNo, P->PageNo, P->Page.NextPage());
    P = N2;
    pos = 1;
    PathSet(kf, N2->PageNo, 1, level);
  }
}

// Takes the entry at pos out of its page; the entries behind it close up.
void RemoveEntry(KeyPage& page, int pos) {
  const int size = EntrySize(page, pos);
  const int end = EndPos(page);
  CopyEntries(page, pos + size, end - 1, page, pos);
  page.At(end - size) = kEndOfEntries;
}

// The entry at pos agreed with the key from keyPos to matched (at least one
// byte) and the key cannot simply descend: the agreeing bytes become a
// parent entry with a new level below it.
void SplitEntry(KeyFileState& kf, const std::uint8_t* key, int keyPos, int matched, int keyLen,
                std::int16_t record, CachedPage*& P, int& pos) {
  int oldKind = 0;
  int length = 0;
  KeyBytes fragment{};
  std::int16_t oldChild = -1;
  std::int16_t oldRecord = -1;
  GetEntry(P->Page, pos, oldKind, length, fragment.data(), oldChild, oldRecord);
  const int m = matched - keyPos + 1;

  CachedPage* N = AllocatePage(kf);
  RemoveEntry(P->Page, pos);

  int parentKind = kChildAndRecord;
  std::int16_t parentRecord = oldRecord;
  if (m < length && matched < keyLen) {
    parentKind = kChildOnly;
    parentRecord = -1;
  } else if (matched == keyLen) {
    parentRecord = record;
  }

  if (m < length) {
    CachedPage* rest = N;
    int at = 1;
    InsertEntry(kf, fragment.data(), m + 1, length, oldKind, oldChild, oldRecord, rest, at);
  }
  InsertEntry(kf, key, keyPos, matched, parentKind, N->PageNo, parentRecord, P, pos);

  if (matched < keyLen) {
    int q = 1;
    if (m < length && key[matched] > fragment[static_cast<std::size_t>(m)]) q = 1 + EntrySize(N->Page, 1);
    PathSet(kf, N->PageNo, 1, static_cast<std::int16_t>(TopLevel(kf) + 1));
    CachedPage* below = N;
    InsertEntry(kf, key, matched + 1, keyLen, kRecordOnly, -1, record, below, q);
  }
}

// The record of the entry the cursor's top node names, -1 when none.
std::int16_t RecordAtCursor(KeyFileState& kf) {
  if (kf.Path == nullptr) return -1;
  CachedPage* page = ReadPage(kf, kf.Path->PageNo);
  if (page == nullptr) return -1;
  std::int16_t child = -1;
  std::int16_t record = -1;
  EntryData(page->Page, EntryPosOf(page->Page, kf.Path->EntryIndex), child, record);
  return record;
}

// The search itself: true when the key was found (in find mode) or added;
// recordNo is the record to add, and on return the record of the entry at
// the cursor, or -1.
bool SearchTree(KeyFileState& kf, KeySearchMode mode, std::string_view key, std::int16_t& recordNo) {
  constexpr int kGoingOn = 0;
  constexpr int kFailed = 1;
  constexpr int kSucceeded = 2;

  kf.CursorOnExactHit = false;
  ClearPath(kf);
  const int keyLen = static_cast<int>(key.size());
  // Keys have 1 to 32 bytes; anything else is not found and never stored.
  if (keyLen < 1 || keyLen > kMaxKeyLength) {
    recordNo = -1;
    return false;
  }
  // A search reads under the shared lock, on pages no older than the last
  // change any program made; inside a write transaction it holds already.
  storage::ReadHold hold(kf.Directory);
  FollowDirectoryChanges(kf);
  KeyBytes bytes{};
  std::memcpy(bytes.data(), key.data(), key.size());
  const std::uint8_t* k = bytes.data();

  std::int16_t pageNo = 1;
  int keyPos = 1;
  std::int16_t level = 0;
  int done = kGoingOn;
  VisitedPages visited;

  while (pageNo != -1 && done == kGoingOn) {
    PathSet(kf, pageNo, 1, level);
    // The header page is never part of the tree; a page entered twice is a
    // loop. Either means a damaged file, where the key is not found.
    // Only an add may grow the file: a find of a missing root or of a
    // damaged link to the page count finds nothing and writes nothing.
    CachedPage* P = pageNo == 0 || visited.Repeat(pageNo) ? nullptr
                    : mode == KeySearchMode::kFind        ? ReadPage(kf, pageNo)
                                                          : GetPage(kf, pageNo);
    if (P == nullptr) {
      done = kFailed;
      break;
    }
    int pos = 1;
    int index = 1;
    Comparison cmp{keyPos - 1, 2};
    while (EntrySize(P->Page, pos) > 0 && cmp.Matched < keyPos && cmp.Outcome == 2) {
      PathSet(kf, pageNo, static_cast<std::int16_t>(index), level);
      cmp = CompareFragment(k, keyPos, keyLen, P->Page, pos);
      if (cmp.Outcome == 2 && cmp.Matched < keyPos) {
        pos += EntrySize(P->Page, pos);
        ++index;
      }
    }

    if (EntrySize(P->Page, pos) == 0) {
      // Every entry of P is below the key: on along the chain.
      pageNo = P->Page.NextPage();
      if (pageNo == -1) {
        if (mode == KeySearchMode::kFind) {
          done = kFailed;
        } else {
          InsertEntry(kf, k, keyPos, keyLen, kRecordOnly, -1, recordNo, P, pos);
          done = kSucceeded;
        }
      }
    } else if (cmp.Matched >= keyPos) {
      switch (cmp.Outcome) {
        case 0:
          kf.CursorOnExactHit = true;
          done = mode == KeySearchMode::kFind ? kSucceeded : kFailed;
          break;
        case 1: {
          std::int16_t child = -1;
          std::int16_t record = -1;
          EntryData(P->Page, pos, child, record);
          if (child != -1) {
            pageNo = child;
            keyPos = cmp.Matched + 1;
            ++level;
          } else if (mode == KeySearchMode::kFind) {
            done = kFailed;
          } else {
            SplitEntry(kf, k, keyPos, cmp.Matched, keyLen, recordNo, P, pos);
            done = kSucceeded;
          }
          break;
        }
        case -1:
          if (mode == KeySearchMode::kFind) {
            const int kind = P->Page.At(pos);
            done = kind == kRecordOnly || kind == kChildAndRecord ? kSucceeded : kFailed;
          } else {
            SplitEntry(kf, k, keyPos, cmp.Matched, keyLen, recordNo, P, pos);
            done = kSucceeded;
          }
          break;
        default:
          if (mode == KeySearchMode::kFind) {
            done = kFailed;
          } else {
            SplitEntry(kf, k, keyPos, cmp.Matched, keyLen, recordNo, P, pos);
            done = kSucceeded;
          }
          break;
      }
    } else if (mode == KeySearchMode::kFind) {
      done = kFailed;
    } else {
      InsertEntry(kf, k, keyPos, keyLen, kRecordOnly, -1, recordNo, P, pos);
      done = kSucceeded;
    }
  }

  recordNo = done == kSucceeded ? RecordAtCursor(kf) : -1;
  return done == kSucceeded;
}

// A find that ended exactly is the key's own entry, whether it carries a
// record or not; one that ended inside a longer key's fragment counts only
// when that entry carries one. An add that did not store the key either
// met the key's own entry or could not go on.
KeySearchOutcome OutcomeOf(KeySearchMode mode, bool succeeded, bool exact, std::int16_t record) {
  if (mode == KeySearchMode::kAdd) {
    if (succeeded) return KeySearchOutcome::kAdded;
    return exact ? KeySearchOutcome::kAlreadyPresent : KeySearchOutcome::kNotFound;
  }
  if (!succeeded) return KeySearchOutcome::kNotFound;
  if (exact) return record == -1 ? KeySearchOutcome::kFoundNoRecord : KeySearchOutcome::kFound;
  return record == -1 ? KeySearchOutcome::kNotFound : KeySearchOutcome::kPrefixHit;
}

}  // namespace

KeySearchResult KeyFile::KeySearch(KeySearchMode mode, std::string_view key, std::int16_t record) {
  const bool succeeded = SearchTree(*state_, mode, key, record);
  return {OutcomeOf(mode, succeeded, state_->CursorOnExactHit, record), record};
}

std::string KeyFile::KeyCurrentKey() {
  KeyFileState& kf = *state_;
  std::vector<const PathNode*> nodes;
  for (const PathNode* node = kf.Path; node != nullptr; node = node->Next) nodes.push_back(node);
  std::string key;
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    CachedPage* page = ReadPage(kf, (*it)->PageNo);
    if (page == nullptr) continue;
    int kind = 0;
    int length = 0;
    KeyBytes fragment{};
    std::int16_t child = -1;
    std::int16_t record = -1;
    GetEntry(page->Page, EntryPosOf(page->Page, (*it)->EntryIndex), kind, length, fragment.data(), child,
             record);
    key.append(reinterpret_cast<const char*>(fragment.data()), static_cast<std::size_t>(length));
  }
  // Only a damaged file can build a longer key; callers have room for 32.
  if (key.size() > kMaxKeyLength) key.resize(kMaxKeyLength);
  return key;
}

bool KeyFile::GiveRecordAtCursor(std::int16_t record) {
  KeyFileState& kf = *state_;
  if (!kf.CursorOnExactHit || kf.Path == nullptr) return false;
  CachedPage* P = GetPage(kf, kf.Path->PageNo);
  if (P == nullptr) return false;
  int pos = EntryPosOf(P->Page, kf.Path->EntryIndex);
  int kind = 0;
  int length = 0;
  KeyBytes fragment{};
  std::int16_t child = -1;
  std::int16_t oldRecord = -1;
  GetEntry(P->Page, pos, kind, length, fragment.data(), child, oldRecord);
  if (kind != kChildOnly) return false;
  RemoveEntry(P->Page, pos);
  InsertEntry(kf, fragment.data(), 1, length, kChildAndRecord, child, record, P, pos);
  return true;
}

bool KeyFile::AddKeyRecord(std::string_view key, std::int16_t record) {
  if (KeySearch(KeySearchMode::kAdd, key, record).outcome == KeySearchOutcome::kAdded) return true;
  return KeySearch(KeySearchMode::kFind, key).outcome == KeySearchOutcome::kFoundNoRecord &&
         GiveRecordAtCursor(record);
}

bool KeyFile::SetRecordAtCursor(std::int16_t record) {
  KeyFileState& kf = *state_;
  if (!kf.CursorOnExactHit || kf.Path == nullptr) return false;
  CachedPage* P = ReadPage(kf, kf.Path->PageNo);
  if (P == nullptr) return false;
  const int pos = EntryPosOf(P->Page, kf.Path->EntryIndex);
  const int kind = P->Page.At(pos);
  if (kind == kChildOnly) return GiveRecordAtCursor(record);
  if (kind != kRecordOnly && kind != kChildAndRecord) return false;
  // The record is the entry's last word, behind the child in kind 3.
  const int recordPos = pos + 2 + P->Page.At(pos + 1) + (kind == kChildAndRecord ? 2 : 0);
  platform::WriteInt16(&P->Page.At(recordPos), record);
  LinkPage(kf, P->PageNo, P->Page.PrevPage(), P->Page.NextPage());
  return true;
}

}  // namespace qeb::itemdb

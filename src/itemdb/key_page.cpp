// Entries inside one key page in memory. Every reader here stays inside the
// 124-byte EntryArea: an entry whose kind is unknown, whose fragment is
// longer than a key can be, or which would run past the page counts as the
// end of the entries, so a damaged page reads as a shorter one.
#include <algorithm>
#include <cstring>

#include "itemdb/key_pages.h"
#include "platform/little_endian.h"

namespace qeb::itemdb {

namespace {

std::int16_t ReadWord(const std::uint8_t* at) {
  return platform::ReadInt16(at);
}

void WriteWord(std::uint8_t* at, std::int16_t value) {
  platform::WriteInt16(at, value);
}

}  // namespace

std::int16_t KeyPage::NextPage() const {
  return ReadWord(&bytes[0]);
}
std::int16_t KeyPage::PrevPage() const {
  return ReadWord(&bytes[2]);
}
void KeyPage::SetNextPage(std::int16_t n) {
  WriteWord(&bytes[0], n);
}
void KeyPage::SetPrevPage(std::int16_t n) {
  WriteWord(&bytes[2], n);
}

int EntrySize(const KeyPage& page, int pos) {
  if (pos < 1 || pos >= kEntryAreaEnd) return 0;
  const int kind = page.At(pos);
  if (kind < kChildOnly || kind > kChildAndRecord) return 0;
  const int length = page.At(pos + 1);
  if (length > kMaxKeyLength) return 0;
  const int size = length + (kind == kChildAndRecord ? 6 : 4);
  // An entry never reaches past position 124; one that would is damage.
  if (pos + size - 1 > kEntryAreaEnd) return 0;
  return size;
}

int EndPos(const KeyPage& page) {
  int pos = 1;
  for (int size = EntrySize(page, pos); size > 0; size = EntrySize(page, pos)) pos += size;
  return pos;
}

int EntryIndexOf(const KeyPage& page, int pos) {
  int index = 1;
  int at = 1;
  for (int size = EntrySize(page, at); size > 0 && at < pos; size = EntrySize(page, at)) {
    at += size;
    ++index;
  }
  return index;
}

int EntryPosOf(const KeyPage& page, int index) {
  int pos = 1;
  for (int step = 1; step < index; ++step) {
    const int size = EntrySize(page, pos);
    if (size == 0) break;
    pos += size;
  }
  return pos;
}

void EntryData(const KeyPage& page, int pos, std::int16_t& child, std::int16_t& record) {
  child = -1;
  record = -1;
  if (EntrySize(page, pos) == 0) return;
  const int kind = page.At(pos);
  const std::uint8_t* behind = &page.bytes[static_cast<std::size_t>(pos + 3 + 2 + page.At(pos + 1))];
  if (kind == kChildOnly) child = ReadWord(behind);
  if (kind == kRecordOnly) record = ReadWord(behind);
  if (kind == kChildAndRecord) {
    child = ReadWord(behind);
    record = ReadWord(behind + 2);
  }
}

void GetEntry(const KeyPage& page, int pos, int& kind, int& length, std::uint8_t fragment[kMaxKeyLength],
              std::int16_t& child, std::int16_t& record) {
  if (EntrySize(page, pos) == 0) {
    kind = kEndOfEntries;
    length = 0;
    child = -1;
    record = -1;
    return;
  }
  kind = page.At(pos);
  length = page.At(pos + 1);
  std::memcpy(fragment, &page.bytes[static_cast<std::size_t>(pos + 3 + 2)], static_cast<std::size_t>(length));
  EntryData(page, pos, child, record);
}

void PutEntry(KeyPage& page, int& pos, int kind, const std::uint8_t* key, int from, int to,
              std::int16_t child, std::int16_t record) {
  page.At(pos) = static_cast<std::uint8_t>(kind);
  page.At(pos + 1) = static_cast<std::uint8_t>(to - from + 1);
  pos += 2;
  for (int k = from; k <= to; ++k) page.At(pos++) = key[k - 1];
  if (kind == kChildOnly || kind == kChildAndRecord) {
    WriteWord(&page.At(pos), child);
    pos += 2;
  }
  if (kind == kRecordOnly || kind == kChildAndRecord) {
    WriteWord(&page.At(pos), record);
    pos += 2;
  }
}

}  // namespace qeb::itemdb

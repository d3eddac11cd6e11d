// A key file in a scratch directory, opened through the machine's file
// system, with the pages behind it in reach, and builders for the page
// images the tests expect.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "itemdb/key_file.h"
#include "itemdb/key_pages.h"
#include "platform/file_system.h"
#include "support/scratch_dir.h"

namespace qeb::itemdb::testing {

inline constexpr const char* kKeyFile = "QEB~KEY.FIL";

// Two bytes, little-endian.
inline std::string Word(std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

// An entry as stored: kind, length, fragment, then child and/or record.
inline std::string Entry(int kind, std::string_view fragment, std::int16_t child, std::int16_t record) {
  std::string bytes{static_cast<char>(kind), static_cast<char>(fragment.size())};
  bytes += fragment;
  if (kind == kChildOnly || kind == kChildAndRecord) bytes += Word(child);
  if (kind == kRecordOnly || kind == kChildAndRecord) bytes += Word(record);
  return bytes;
}
inline std::string Leaf(std::string_view fragment, std::int16_t record) {
  return Entry(kRecordOnly, fragment, -1, record);
}

// A page image: links, then the EntryArea bytes given, zeros behind them.
inline std::string Page(std::int16_t next, std::int16_t prev, std::string_view area = {}) {
  std::string bytes = Word(next) + Word(prev) + std::string(area);
  bytes.resize(kKeyPageSize, '\0');
  return bytes;
}

struct KeyFileFixture {
  support::ScratchDir dir;
  platform::FileSystem fs{dir.path()};
  KeyFile kf{fs, kKeyFile};
  KeyFileState& pages = PagesOf(kf);
  KeyPools& pools = pages.Pools;

  void Open() { kf.Open(); }
  void Reopen() {
    kf.Close();
    kf.Open();
  }
  std::int16_t Add(std::string_view key, std::int16_t record) {
    return kf.KeySearch(KeySearchMode::kAdd, key, record).record;
  }
  std::int16_t Find(std::string_view key) { return kf.KeySearch(KeySearchMode::kFind, key).record; }
  std::string Bytes() const { return dir.ReadFile(kKeyFile); }
  void DropCache() { kf.DropCache(); }
};

// Printable form of a page for failure messages: 16 bytes a row, in hex.
inline std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
    out += (i % 16 == 15) ? '\n' : ' ';
  }
  return out;
}

}  // namespace qeb::itemdb::testing

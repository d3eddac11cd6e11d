// The bank directory "QEB~MST.FIL" and the open bank files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/line_list.h"
#include "itemdb/word_table.h"
#include "platform/record_file.h"

namespace qeb::itemdb {

struct ItemDb;

inline constexpr int kMaxOpenBanks = 8;
inline constexpr int kBlockSize = 128;

// The 6-byte record of the item index.
struct ItemRef {
  std::int16_t BankNo = 0;
  std::int16_t BlockNo = 0;
  std::int16_t Position = 1;  // 1..128
};
inline constexpr std::size_t kItemRefSize = 6;
using ItemRefBytes = std::array<std::uint8_t, kItemRefSize>;
// The record as it lies in the item index: BankNo, BlockNo, Position.
ItemRefBytes PackItemRef(const ItemRef& ref);
ItemRef UnpackItemRef(const ItemRefBytes& bytes);

struct BankSlot {
  std::int16_t BankNo = 0;
  platform::RecordFile File;  // 128-byte blocks, only read
  std::array<std::uint8_t, kBlockSize> Buffer{};
  std::size_t BufferBytes = 0;  // bytes of Buffer that came from the file
  std::int16_t BlockNo = 0;
  int Position = 1;  // next byte in Buffer; above 128 when used up
};

struct BankFiles {
  common::LineList BankDirectory = nullptr;
  // Nodes of the directory, allocated for it alone, alive for the whole run.
  std::vector<std::unique_ptr<common::LineNode>> DirectoryNodes;
  std::vector<std::unique_ptr<BankSlot>> OpenBanks;  // most recently used first
};

void LoadBankDirectory(ItemDb& db);
bool OpenBankAt(ItemDb& db, const ItemRef& ref);
Code ReadCode(ItemDb& db);

}  // namespace qeb::itemdb

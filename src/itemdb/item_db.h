// The item database of one run: key file, item index, word table, bank
// directory and open banks.
#pragma once

#include <functional>
#include <memory>

#include "common/line_list.h"
#include "itemdb/bank_directory.h"
#include "itemdb/item_fetch.h"
#include "itemdb/key_file.h"
#include "itemdb/word_table.h"
#include "platform/file_system.h"
#include "platform/record_file.h"
#include "storage/data_directory.h"

namespace qeb::itemdb {

inline constexpr const char* kItemIndexName = "QEB~IDX.FIL";
inline constexpr const char* kBankListName = "QEB~MST.FIL";
inline constexpr const char* kWordTableName = "WordTable.Fil";

struct ItemDb {
  ItemDb(platform::FileSystem& files, common::NodePool& nodePool) : fs(files), nodes(nodePool) {}
  platform::FileSystem& fs;
  common::NodePool& nodes;
  // Called once per directory line and per decoded line (the busy indicator).
  std::function<void()> busyTick;

  // The data directory the database lives in, when other programs may
  // share it (the key file reads under its lock and follows its changes).
  storage::DataDirectory* directory = nullptr;
  KeyFile keyFile{fs};
  platform::RecordFile ItemIndex;  // 6-byte ItemRef records
  WordTable words;
  BankFiles banks;

  void Tick() {
    if (busyTick) busyTick();
  }
};

}  // namespace qeb::itemdb

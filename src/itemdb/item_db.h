// The item database of one run: key file, item index, word table, bank
// directory and open banks.
#pragma once

#include <functional>
#include <memory>

#include "common/line_list.h"
#include "itemdb/bank_directory.h"
#include "itemdb/item_fetch.h"
#include "itemdb/key_file.h"
#include "itemdb/key_search.h"
#include "itemdb/word_table.h"
#include "platform/directory_lock.h"
#include "platform/file_system.h"
#include "platform/record_file.h"

namespace qeb::itemdb {

inline constexpr const char* kKeyFileName = "QEB~KEY.FIL";
inline constexpr const char* kItemIndexName = "QEB~IDX.FIL";
inline constexpr const char* kBankListName = "QEB~MST.FIL";
inline constexpr const char* kWordTableName = "WordTable.Fil";

struct ItemDb {
  ItemDb(platform::FileSystem& files, common::NodePool& nodePool) : fs(files), nodes(nodePool) {}
  platform::FileSystem& fs;
  common::NodePool& nodes;
  // Called once per directory line and per decoded line (the busy indicator).
  std::function<void()> busyTick;

  // The data directory's lock, when the program shares the directory with
  // others (the key file uses it; transactions take it).
  std::unique_ptr<platform::DirectoryLock> directoryLock;
  KeyPools pools;
  KeyFile keyFile;
  platform::RecordFile ItemIndex;  // 6-byte ItemRef records
  WordTable words;
  BankFiles banks;

  void Tick() {
    if (busyTick) busyTick();
  }
};

}  // namespace qeb::itemdb

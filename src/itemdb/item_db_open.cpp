/*
 * Opens the item database step by step, ticking the busy indicator between steps, and closes it
 * again; a failing step propagates without undoing the steps before it.
 */
#include "itemdb/item_db_open.h"

namespace qeb::itemdb {

void OpenItemDb(ItemDb& db) {
  LoadBankDirectory(db);
  db.Tick();
  LoadWordTable(db.fs, db.words);
  db.Tick();
  db.keyFile.Follow(db.directory);
  db.keyFile.Open();
  db.Tick();
  db.ItemIndex.Assign(db.fs, kItemIndexName, kItemRefSize);
  db.ItemIndex.Open();
}

void CloseItemDb(ItemDb& db) {
  for (auto& slot : db.banks.OpenBanks) slot->File.Close();
  db.banks.OpenBanks.clear();
  db.keyFile.Close();
  db.ItemIndex.Close();
}

}  // namespace qeb::itemdb

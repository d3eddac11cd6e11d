#include "itemdb/item_db_open.h"

namespace qeb::itemdb {

void OpenItemDb(ItemDb& db) {
  LoadBankDirectory(db);
  LoadWordTable(db.fs, db.words);
  db.keyFile.File.Assign(db.fs, kKeyFileName, kKeyPageSize);
  db.keyFile.Pools = &db.pools;
  KeyFileOpen(db.keyFile);
  db.ItemIndex.Assign(db.fs, kItemIndexName, kItemRefSize);
  db.ItemIndex.Open();
}

void CloseItemDb(ItemDb& db) {
  for (auto& slot : db.banks.OpenBanks) slot->File.Close();
  db.banks.OpenBanks.clear();
  KeyFileClose(db.keyFile);
  db.ItemIndex.Close();
}

}  // namespace qeb::itemdb

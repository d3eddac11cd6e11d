#include "itemdb/item_db_open.h"

namespace qeb::itemdb {

void OpenItemDb(ItemDb& db) {
  LoadBankDirectory(db);
  db.Tick();
  LoadWordTable(db.fs, db.words);
  db.Tick();
  db.keyFile.File.Assign(db.fs, kKeyFileName, kKeyPageSize);
  db.keyFile.Pools = &db.pools;
  db.keyFile.Directory = db.directory;
  KeyFileOpen(db.keyFile);
  db.Tick();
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

#include "course/data_dir.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include "course/tool_exit_codes.h"
#include "itemdb/item_db_open.h"

namespace qeb::course {

std::optional<std::string> OpenDataDir(DataDir& data) {
  const std::string& dir = data.fs.CurrentDirectory();
  if (!std::filesystem::is_directory(dir)) return dir + ": not a directory";
  // Opening would create a missing key file or bank list; an inspector must not.
  for (const char* name :
       {itemdb::kBankListName, itemdb::kWordTableName, itemdb::kKeyFileName, itemdb::kItemIndexName}) {
    std::string host;
    if (data.fs.Resolve(name, true, host) != 0) return dir + ": " + name + " is missing";
    if (name == std::string(itemdb::kKeyFileName) && std::filesystem::file_size(host) == 0)
      return dir + ": " + name + " is empty";
  }
  // The inspector never changes the data: a write would fail as on a
  // write-protected disk instead.
  data.fs.SetWriteProtected(true);
  // Read under the shared lock for the whole inspection, so that no
  // transaction of a running program is seen half-done.
  data.db.directoryLock = std::make_unique<platform::DirectoryLock>(data.fs);
  data.db.directoryLock->Acquire(platform::LockMode::kShared);
  if (data.db.directoryLock->JournalFoundUnrolled())
    std::cerr << dir
              << ": a write that did not finish is left here (QEB~JNL.DAT or QEB~SWP.DAT); the program or "
                 "qeb-make completes or undoes it when it next opens the directory, so what follows may "
                 "show part of it\n";
  data.db.keyFile.Lock = data.db.directoryLock.get();
  itemdb::OpenItemDb(data.db);
  return std::nullopt;
}

bool OpenDataDirOrSay(DataDir& data, std::string_view program, int& exitCode) {
  if (auto problem = OpenDataDir(data)) {
    std::cerr << program << ": " << *problem << "\n";
    exitCode = kExitDataError;
    return false;
  }
  return true;
}

bool FindTestItem(itemdb::ItemDb& db, const common::LineNode& bank, std::string& key) {
  key = itemdb::FindTestItemKey(db, bank);
  if (key.empty()) return false;
  common::LineList lines = nullptr;
  int count = 0;
  itemdb::FetchItem(db, key, 2, lines, count);
  const bool found = lines != nullptr;
  common::FreeLineList(db.nodes, lines);
  return found;
}

}  // namespace qeb::course

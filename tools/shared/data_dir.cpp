/*
 * Checks and opens a data directory for read-only inspection, and turns paths as users give them
 * into host paths and display names. DataDirProblem probes the four item-database files by opening
 * each read-only, so a check never creates one. OpenDataDir runs that check, then write-protects
 * the disk, takes the shared lock through the DataDirectory kept in DataDir, and only then opens
 * the item database. OpenDataDirOrSay reports for a tool, and FindTestItem checks that a bank's
 * test item yields a line.
 */
#include "shared/data_dir.h"

#include <filesystem>
#include <memory>

#include "itemdb/item_db_open.h"
#include "platform/io_error.h"
#include "shared/tool_exit_codes.h"
#include "shared/whole_file.h"

namespace qeb::course {

std::optional<std::string> DataDirProblem(platform::FileSystem& fs, std::string_view shownAs) {
  // Only the course-source hint uses this name: shownAs when given, else the disk's current
  // directory.
  const std::string dir(shownAs.empty() ? std::string_view(fs.CurrentDirectory()) : shownAs);
  if (!fs.IsDirectory(".")) return "not a directory";
  // Opening would create a missing key file or bank list; an inspector must not.
  for (const char* name :
       {itemdb::kBankListName, itemdb::kWordTableName, itemdb::kKeyFileName, itemdb::kItemIndexName}) {
    int handle = -1;
    // A course source is told apart only when the file is missing and course.toml resolves; any
    // other open error is reported with its error number.
    if (const int e = fs.Open(name, platform::OpenMode::kReadOnly, handle)) {
      std::string source;
      if (e == platform::kFileNotFound && fs.Resolve(kCourseFileName, true, source) == 0)
        return std::string("this is a course source (it holds ") + kCourseFileName +
               "), not a data directory; compile it with qeb-make first: qeb-make " + dir + " DATADIR";
      if (e == platform::kFileNotFound) return std::string(name) + " is missing";
      return DescribeFileError(std::string(name) + " cannot be read", e);
    }
    std::int64_t size = 0;
    const int sized = fs.Size(handle, size);
    fs.Close(handle);
    // Only the key file is refused for being empty, and only when its size could be read; a failed
    // size query lets it pass.
    if (name == std::string(itemdb::kKeyFileName) && sized == 0 && size == 0)
      return std::string(name) + " is empty";
  }
  return std::nullopt;
}

std::string HostPath(const platform::FileSystem& disk, const std::string& path) {
  const std::filesystem::path given(path);
  std::filesystem::path full =
      (given.is_absolute() ? given : std::filesystem::path(disk.CurrentDirectory()) / given)
          .lexically_normal();
  // A trailing slash leaves an empty filename: "/data/dir/" becomes "/data/dir", while "/" stays
  // the root.
  if (!full.has_filename() && full.has_parent_path() && full != full.root_path()) full = full.parent_path();
  return full.string();
}

std::string ShownName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::optional<std::string> OpenDataDir(DataDir& data, std::ostream* warnings) {
  const std::string& dir = data.name;
  if (auto problem = DataDirProblem(data.fs, dir)) return dir + ": " + *problem;
  // The inspector never changes the data: a write would fail as on a
  // write-protected disk instead.
  data.fs.SetWriteProtected(true);
  // Read under the shared lock for the whole inspection, so that no
  // transaction of a running program is seen half-done.
  storage::DataDirectory& directory = data.directory.emplace(data.fs);
  // The lock is taken before the item database is opened, and db.directory is set only once it is
  // held.
  directory.Lock().Acquire(platform::LockMode::kShared);
  data.db.directory = &directory;
  // An unfinished journal only warns; the inspection goes on and may show part of that write.
  if (directory.Lock().JournalFoundUnrolled() && warnings != nullptr)
    *warnings << dir
              << ": a write that did not finish is left here (QEB~JNL.DAT or QEB~SWP.DAT); the program or "
                 "qeb-make completes or undoes it when it next opens the directory, so what follows may "
                 "show part of it\n";
  itemdb::OpenItemDb(data.db);
  return std::nullopt;
}

bool OpenDataDirOrSay(DataDir& data, std::string_view program, int& exitCode, std::ostream& err) {
  if (auto problem = OpenDataDir(data, &err)) {
    err << program << ": " << *problem << "\n";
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
  // Only whether any line comes back decides the result; the list is freed either way.
  itemdb::FetchItem(db, key, 2, lines, count);
  const bool found = lines != nullptr;
  common::FreeLineList(db.nodes, lines);
  return found;
}

}  // namespace qeb::course

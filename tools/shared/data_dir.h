// A data directory opened for inspection: the item database read through a
// machine disk rooted at the directory. Nothing is created or changed in it.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "common/line_list.h"
#include "itemdb/item_db.h"
#include "platform/file_system.h"
#include "storage/data_directory.h"

namespace qeb::course {

// The file that makes a directory a course source, which qeb-make compiles.
inline constexpr const char* kCourseFileName = "course.toml";

// The absolute host path of path (relative paths start at disk's current
// directory), without "." and ".." or a trailing slash.
std::string HostPath(const platform::FileSystem& disk, const std::string& path);
// A directory as the user gave it, for messages: without a trailing slash.
std::string ShownName(std::string path);

struct DataDir {
  explicit DataDir(const std::string& hostDir) : fs(hostDir), name(fs.CurrentDirectory()), db(fs, pool) {}
  // On the disk of a caller (its fault hook and settings): path as the user
  // gave it, relative paths starting at disk's current directory.
  DataDir(const platform::FileSystem& disk, const std::string& path)
      : fs(HostPath(disk, path), disk), name(ShownName(path)), db(fs, pool) {}
  platform::FileSystem fs;
  std::string name;  // the directory as the user gave it, for messages
  common::NodePool pool;
  // Held under its shared lock for the whole inspection.
  std::optional<storage::DataDirectory> directory;
  itemdb::ItemDb db;
};

// Why the disk's current directory is no data directory to read: not a
// directory, a file of the item database missing (a course source that was
// never compiled is named as such, by shownAs when given), empty or
// unreadable; none when it is one. Creates nothing. The reason does not
// name the directory.
std::optional<std::string> DataDirProblem(platform::FileSystem& fs, std::string_view shownAs = {});

// Checks that dir is a directory holding every file of the item database,
// then opens it. Returns the problem when it cannot; I/O errors while
// reading raise platform::IoError. A write left unfinished there (which a
// reader leaves alone) is told on warnings, when given.
std::optional<std::string> OpenDataDir(DataDir& data, std::ostream* warnings = nullptr);

// OpenDataDir for a command of the tool named program: a problem goes to
// err and sets the data-error exit code; false then.
bool OpenDataDirOrSay(DataDir& data, std::string_view program, int& exitCode, std::ostream& err);

// Whether the test item of a bank is found, as the test list finds it:
// the key at the cursor after a find must be longer than "b" and start
// with 'b', and its item must yield a line. key receives that key.
bool FindTestItem(itemdb::ItemDb& db, const common::LineNode& bank, std::string& key);

}  // namespace qeb::course

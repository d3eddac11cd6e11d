// A data directory opened for inspection: the item database read through a
// machine disk rooted at the directory. Nothing is created or changed in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/line_list.h"
#include "itemdb/item_db.h"
#include "platform/file_system.h"
#include "storage/data_directory.h"

namespace qeb::course {

// The file that makes a directory a course source, which qeb-make compiles.
inline constexpr const char* kCourseFileName = "course.toml";

struct DataDir {
  explicit DataDir(const std::string& hostDir) : fs(hostDir), db(fs, pool) {}
  platform::FileSystem fs;
  common::NodePool pool;
  // Held under its shared lock for the whole inspection.
  std::optional<storage::DataDirectory> directory;
  itemdb::ItemDb db;
};

// Why the disk's current directory is no data directory to read: not a
// directory, a file of the item database missing (a course source that was
// never compiled is named as such), empty or unreadable; none when it is
// one. Creates nothing. The reason does not name the directory.
std::optional<std::string> DataDirProblem(platform::FileSystem& fs);

// Checks that dir is a directory holding every file of the item database,
// then opens it. Returns the problem when it cannot; I/O errors while
// reading raise platform::IoError.
std::optional<std::string> OpenDataDir(DataDir& data);

// OpenDataDir for a command of the tool named program: a problem goes to
// stderr and sets the data-error exit code; false then.
bool OpenDataDirOrSay(DataDir& data, std::string_view program, int& exitCode);

// Whether the test item of a bank is found, as the test list finds it:
// the key at the cursor after a find must be longer than "b" and start
// with 'b', and its item must yield a line. key receives that key.
bool FindTestItem(itemdb::ItemDb& db, const common::LineNode& bank, std::string& key);

}  // namespace qeb::course

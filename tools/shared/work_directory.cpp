/*
 * Makes and empties the tools' scratch directories, which are named by stem, process ID and
 * attempt number, and syncs every file of a directory. RemoveLeftWorkDirectories clears out the
 * ones an earlier run left in the data directory.
 */
#include "shared/work_directory.h"

#include <unistd.h>

#include <vector>

#include "platform/io_error.h"

namespace qeb::course {

std::string MakeWorkDirectory(platform::FileSystem& disk, const std::string& stem) {
  // With process 4711 the names tried are the stem followed by "4711-0", "4711-1" and so on, up to
  // 100 attempts. An empty result means none could be made.
  const std::string named = stem + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = named + std::to_string(attempt);
    const int e = disk.MakeDirectory(name);
    if (e == 0) return name;
    if (e != platform::kAccessDenied) return {};  // anything but a name already taken
  }
  return {};
}

void RemoveWorkDirectory(platform::FileSystem& disk, const std::string& work) {
  std::vector<std::string> names;
  if (work.empty() || disk.ListDirectory(work, names) != 0) return;
  // Best effort: the error of each removal is ignored, and the directory itself is removed last,
  // once its entries are gone.
  for (const std::string& name : names) (void)disk.Remove(work + "/" + name);
  (void)disk.RemoveDirectory(work);
}

void RemoveLeftWorkDirectories(platform::FileSystem& disk, const std::string& dataDir) {
  std::vector<std::string> names;
  if (disk.ListDirectory(dataDir, names) != 0) return;
  for (const std::string& name : names)
    for (const char* stem : {kMakeWorkStem, kClassWorkStem})
      if (name.rfind(stem, 0) == 0 && disk.IsDirectory(dataDir + "/" + name))
        RemoveWorkDirectory(disk, dataDir + "/" + name);
}

int SyncEveryFile(platform::FileSystem& files) {
  std::vector<std::string> names;
  if (const int e = files.ListDirectory("", names)) return e;
  for (const std::string& name : names) {
    int handle = -1;
    if (const int e = files.Open(name, platform::OpenMode::kReadOnly, handle)) return e;
    const int synced = files.Sync(handle);
    const int closed = files.Close(handle);
    // Stops at the first file that fails to open, sync or close; a sync error wins over a close
    // error.
    if (synced != 0 || closed != 0) return synced != 0 ? synced : closed;
  }
  return 0;
}

}  // namespace qeb::course

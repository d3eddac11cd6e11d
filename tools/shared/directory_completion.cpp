#include "shared/directory_completion.h"

#include "platform/io_error.h"
#include "students/first_use_files.h"

namespace qeb::course {

namespace {

constexpr unsigned kSetGroupId = 02000;
constexpr unsigned kOthersWrite = 0022;

}  // namespace

int MakeFirstUseFiles(platform::FileSystem& into, const platform::FileSystem& lackedBy,
                      std::vector<std::string>& made, std::string& failed) {
  std::string found;
  const auto holds = [&found](const platform::FileSystem& dir, const char* name) {
    return dir.Resolve(name, true, found) == 0;
  };
  for (const char* name : students::kFirstUseFiles) {
    if (holds(lackedBy, name) || holds(into, name)) continue;
    int handle = -1;
    int e = into.Open(name, platform::OpenMode::kCreateNew, handle);
    // Made by a program meanwhile: it is there, which is all that counts.
    if (e == platform::kAccessDenied && holds(into, name)) continue;
    if (e == 0) e = into.Close(handle);
    if (e != 0) {
      failed = name;
      return e;
    }
    made.emplace_back(name);
  }
  // A transaction writes a file it did not make without syncing the
  // directory: the names must be on the disk before any program uses them.
  if (!made.empty()) {
    if (const int e = into.SyncDirectory()) {
      failed = into.CurrentDirectory();
      return e;
    }
  }
  return 0;
}

std::vector<UnsharedFile> ShareFilesWithClass(platform::FileSystem& dir, std::vector<std::string>& shared) {
  std::vector<UnsharedFile> refused;
  if ((dir.DirectoryMode() & kSetGroupId) == 0) return refused;
  std::vector<std::string> names;
  if (const int e = dir.ListDirectory("", names)) {
    refused.push_back({dir.CurrentDirectory(), e});
    return refused;
  }
  for (const std::string& name : names) {
    if (!dir.IsPlainFile(name)) continue;
    if (const int e = dir.ShareWithDirectoryGroup(name)) {
      refused.push_back({name, e});
      continue;
    }
    shared.push_back(name);
  }
  return refused;
}

bool OthersMayChangeNames(const platform::FileSystem& dir) {
  return (dir.DirectoryMode() & kOthersWrite) != 0;
}

}  // namespace qeb::course

#include "program/program_directory.h"

#include "itemdb/item_db.h"
#include "platform/letter_case.h"

namespace qeb {

std::string ProgramDirectory(std::string_view programPath) {
  // Host paths are longer than the old 50-character text could hold; the
  // whole path is searched so that a deep data directory still works.
  const std::string upper = platform::UpperLetters(programPath);
  if (upper.size() <= 3) return {};
  const std::size_t last = upper.rfind("QEB");
  if (last == std::string::npos) return {};
  // The program word is looked for in capitals, but the directory keeps the
  // case it has: on a host where Course and COURSE are two directories, the
  // capitals alone could name the wrong one.
  std::string dir(programPath.substr(0, last));
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  return dir;
}

std::string DataDirectoryFor(const platform::FileSystem& files, std::string_view programPath) {
  const std::string dir = ProgramDirectory(programPath);
  std::string resolved;
  // A drive letter alone, or a directory that is not there, leaves the
  // current directory as it is.
  if (dir.empty() || files.Resolve(dir, true, resolved) != 0 || !files.IsDirectory(dir))
    return files.CurrentDirectory();
  return resolved;
}

bool HoldsCourse(const platform::FileSystem& files, const std::string& hostDirectory) {
  std::string found;
  for (const char* name : {itemdb::kWordTableName, itemdb::kItemIndexName})
    if (files.Resolve(hostDirectory + "/" + name, true, found) == 0) return true;
  return false;
}

}  // namespace qeb

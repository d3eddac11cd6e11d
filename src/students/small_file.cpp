/*
 * Reads a whole file of the current directory into bytes, at most limit of them, and returns the
 * open, size or read error; a failed size or read leaves bytes empty.
 */
#include "students/small_file.h"

#include <algorithm>

namespace qeb::students {

int ReadSmallFile(platform::FileSystem& fs, std::string_view name, std::size_t limit, std::string& bytes) {
  bytes.clear();
  int handle = -1;
  const int opened = fs.Open(name, platform::OpenMode::kReadOnly, handle);
  if (opened != 0) return opened;
  std::int64_t size = 0;
  int e = fs.Size(handle, size);
  if (e == 0) {
    // A negative size reads as nothing and a longer file is cut to limit; a shorter read shrinks
    // bytes to what arrived.
    bytes.resize(
        static_cast<std::size_t>(std::clamp<std::int64_t>(size, 0, static_cast<std::int64_t>(limit))));
    std::size_t got = 0;
    e = fs.ReadAt(handle, 0, bytes.data(), bytes.size(), got);
    bytes.resize(got);
  }
  fs.Close(handle);
  if (e != 0) bytes.clear();
  return e;
}

}  // namespace qeb::students

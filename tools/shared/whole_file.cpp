/*
 * Reads and writes whole files through a platform::FileSystem. It returns the first error met and
 * closes every handle it opened.
 */
#include "shared/whole_file.h"

#include "platform/io_error.h"

namespace qeb::course {

int ReadWholeFile(platform::FileSystem& files, std::string_view name, std::string& content) {
  content.clear();
  int handle = -1;
  if (const int e = files.Open(name, platform::OpenMode::kReadOnly, handle)) return e;
  std::int64_t size = 0;
  int e = files.Size(handle, size);
  if (e == 0) {
    // Sized from the reported file size, then shrunk to the bytes actually read, so a short read
    // leaves the content shorter, not padded.
    content.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    e = files.Read(handle, content.data(), content.size(), got);
    content.resize(got);
  }
  const int closed = files.Close(handle);
  // A size or read error takes precedence over the close error.
  return e != 0 ? e : closed;
}

int WriteWholeFile(platform::FileSystem& files, std::string_view name, std::string_view content) {
  int handle = -1;
  if (const int e = files.Open(name, platform::OpenMode::kCreate, handle)) return e;
  const int e = files.Write(handle, content.data(), content.size());
  const int closed = files.Close(handle);
  return e != 0 ? e : closed;
}

std::string DescribeFileError(std::string_view action, int error) {
  return std::string(action) + " (" + std::string(platform::IoErrorName(error)) + ")";
}

}  // namespace qeb::course

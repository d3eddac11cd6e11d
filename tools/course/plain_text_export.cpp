/*
 * Writes a string to a host path with one create, write and close, through a FileSystem rooted at
 * the path's parent directory. It returns the IoError report of the first step that failed, or an
 * empty string.
 */
#include "course/plain_text_export.h"

#include <filesystem>

#include "platform/file_system.h"
#include "platform/io_error.h"

namespace qeb::course {

std::string WritePlainText(const std::string& path, const std::string& text) {
  const std::filesystem::path target = std::filesystem::absolute(path);
  platform::FileSystem files(target.parent_path().string());
  const std::string name = target.filename().string();
  int handle = -1;
  if (const int e = files.Open(name, platform::OpenMode::kCreate, handle))
    return platform::IoError(e, path, "creating").Report();
  const int written = files.Write(handle, text.data(), text.size());
  // Close is attempted even after a failed write. A write error is reported in preference to a
  // close error.
  const int closed = files.Close(handle);
  if (written != 0 || closed != 0)
    return platform::IoError(written != 0 ? written : closed, path, written != 0 ? "writing" : "closing")
        .Report();
  return {};
}

}  // namespace qeb::course

/*
 * Writes text to a file at path by splitting the absolute path into its directory, opened as a
 * platform::FileSystem, and the file name within it. It returns nothing on success, or the report
 * of the first I/O error found.
 */
#include "output_file.h"

#include <filesystem>

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/text_file.h"

namespace qeb::results {

std::optional<std::string> WriteOutputFile(const std::string& path, std::string_view text) {
  const std::filesystem::path host = std::filesystem::absolute(path);
  platform::FileSystem disk(host.parent_path().string());
  platform::TextFile file;
  file.Assign(disk, host.filename().string());
  int error = file.TryCreate();
  const char* operation = "creating";
  if (error == platform::kIoOk) {
    operation = "writing";
    error = file.TryWrite(text);
    // Close runs even after a failed write, but a write error is the one reported over a close
    // error.
    const int closeError = file.TryClose();
    if (error == platform::kIoOk) error = closeError;
  }
  if (error == platform::kIoOk) return std::nullopt;
  return platform::IoError(error, path, operation).Report();
}

}  // namespace qeb::results

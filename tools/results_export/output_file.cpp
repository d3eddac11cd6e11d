/*
 * Writes a report file. It turns path into a host path, opens a file-system view on that path's
 * parent directory, and writes the whole text there; a failure code becomes a message.
 */
#include "output_file.h"

#include <filesystem>

#include "platform/io_error.h"
#include "shared/data_dir.h"
#include "shared/whole_file.h"

namespace qeb::results_export {

std::optional<std::string> WriteOutputFile(const platform::FileSystem& disk, const std::string& path,
                                           std::string_view text) {
  const std::filesystem::path host(course::HostPath(disk, path));
  platform::FileSystem directory(host.parent_path().string(), disk);
  if (const int error = course::WriteWholeFile(directory, host.filename().string(), text))
    return platform::IoError(error, path, "writing").Report();
  return std::nullopt;
}

}  // namespace qeb::results_export

#include "output_file.h"

#include <filesystem>

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "shared/whole_file.h"

namespace qeb::results_export {

std::optional<std::string> WriteOutputFile(const std::string& path, std::string_view text) {
  const std::filesystem::path host = std::filesystem::absolute(path);
  platform::FileSystem disk(host.parent_path().string());
  if (const int error = course::WriteWholeFile(disk, host.filename().string(), text))
    return platform::IoError(error, path, "writing").Report();
  return std::nullopt;
}

}  // namespace qeb::results_export

// Writing the report file through the machine's disk, like every other
// file operation, on a view of its own: the data directory's stays
// write-protected.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace qeb::results_export {

// Creates or replaces the file path (relative paths start at disk's current
// directory) with text. Returns the problem when it cannot (the directory
// is missing, the write fails).
std::optional<std::string> WriteOutputFile(const platform::FileSystem& disk, const std::string& path,
                                           std::string_view text);

}  // namespace qeb::results_export

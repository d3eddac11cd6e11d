// Reading a whole extra file of a data directory, small enough to hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace qeb::students {

// Reads the file name of fs's current directory into bytes, at most limit
// of them (the rest of a longer file is left unread). Returns 0, or the
// error of the open or the read (platform::kFileNotFound when it is missing).
int ReadSmallFile(platform::FileSystem& fs, std::string_view name, std::size_t limit, std::string& bytes);

}  // namespace qeb::students

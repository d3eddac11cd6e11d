// Source and export files read and written whole, through the machine's
// disk like every other file, so that a fault hook set on that disk reaches
// the tools too.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace qeb::course {

// The file's bytes; 0 or the I/O error number.
int ReadWholeFile(platform::FileSystem& files, std::string_view name, std::string& content);

// Creates or replaces the file (its directory must exist); 0 or the I/O error number.
int WriteWholeFile(platform::FileSystem& files, std::string_view name, std::string_view content);

// "cannot read the file (file not found)" and the like.
std::string DescribeFileError(std::string_view action, int error);

}  // namespace qeb::course

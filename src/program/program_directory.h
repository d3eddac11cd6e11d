// Where the program keeps its data: the directory of the program file, up
// to the last "QEB" in its path (so a link named QEB in a data directory
// makes that directory current).
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace qeb {

// The directory to make current for the program path: the path up to its
// last "QEB" (found without regard to case), in the path's own case; empty
// when the path holds no "QEB" or has 3 characters or fewer.
std::string ProgramDirectory(std::string_view programPath);

// The host directory the program will look for its data in once it has
// made its program directory current: that directory, or the current one
// when the change would fail or change nothing. Changes nothing itself.
std::string DataDirectoryFor(const platform::FileSystem& files, std::string_view programPath);

// Whether hostDirectory holds a course: its word table or its item index,
// which qeb-make always writes. A course with one of them missing is
// damaged, and the run reports the missing file.
bool HoldsCourse(const platform::FileSystem& files, const std::string& hostDirectory);

}  // namespace qeb

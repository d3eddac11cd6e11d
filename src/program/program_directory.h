// Where the program keeps its data: the directory of the program file, up
// to the last "QEB" in its path (so a link named QEB in a data directory
// makes that directory current).
#pragma once

#include <string>
#include <string_view>

namespace qeb {

// The directory to make current for the program path: the path up to its
// last "QEB" (found without regard to case), in the path's own case; empty
// when the path holds no "QEB" or has 3 characters or fewer.
std::string ProgramDirectory(std::string_view programPath);

}  // namespace qeb

// qeb-class complete: a data directory made whole for a class. Every file a
// program would make on first use is made where it is missing, empty, as
// that first use would make it (nothing saved changes), and in a
// set-group-ID directory every file gets the directory's group and is read
// and written by its owner and that group alone. A directory compiled by an
// older qeb-make then holds what a new one holds, and no sign-on or save
// there needs to make a name: the students may write its files, and only
// the teacher its names.
#pragma once

#include <ostream>
#include <string>

#include "platform/file_system.h"

namespace qeb::class_tool {

// Completes dataDir (relative paths start at disk's current directory) and
// tells what it did on out, what is left for the teacher on err. Returns
// the tool's exit code: 0 done, 1 a file left as it was or a directory whose
// names others may change, 3 no data directory or a file not made.
int CompleteClass(platform::FileSystem& disk, const std::string& dataDir, std::ostream& out,
                  std::ostream& err);

}  // namespace qeb::class_tool

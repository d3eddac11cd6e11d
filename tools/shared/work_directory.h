// The working directories in which the tools that write a data directory
// (qeb-make, qeb-class) make their new files before anything points at
// them: on the same file system as the target, so that a rename puts the
// files, or the whole directory, in place.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace qeb::course {

// Working directories are named after the tool, then the process and a number.
inline constexpr const char* kMakeWorkStem = ".qeb-make-";
inline constexpr const char* kClassWorkStem = ".qeb-class-";

// A fresh directory named stem plus the process and a number; "" when none
// can be made.
std::string MakeWorkDirectory(platform::FileSystem& disk, const std::string& stem);

// Clearing up after a run; a failure here leaves only a stray working
// directory, never a change to the data directory.
void RemoveWorkDirectory(platform::FileSystem& disk, const std::string& work);

// The working directories inside dataDir of runs that were stopped before
// they could clear up. Called under the directory's claim, when no other
// run of a tool writes there.
void RemoveLeftWorkDirectories(platform::FileSystem& disk, const std::string& dataDir);

// Forces every file of files' current directory to the disk; 0 or an I/O
// error number.
int SyncEveryFile(platform::FileSystem& files);

}  // namespace qeb::course

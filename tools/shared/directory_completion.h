// Completing a data directory for a class: every file a program would make
// on first use (students/first_use_files.h) made where it is missing, so
// that no sign-on or save there ever needs to make a name, and in a class's
// directory (set-group-ID) every file given to the class's group to read
// and write (platform's class file mode), as the README's recipe sets it.
#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace qeb::course {

// Makes in into's current directory each first-use file that neither it
// nor lackedBy's holds, empty, as the first use would, never emptying one
// that is there; their names are made durable. A tool that replaces files
// of a directory all at once makes them in its working directory, with the
// directory it replaces files in as lackedBy, so that they come in with the
// rest; completing a directory in place gives it as both. made receives
// their names. Returns 0, or the I/O error and in failed the file it met.
int MakeFirstUseFiles(platform::FileSystem& into, const platform::FileSystem& lackedBy,
                      std::vector<std::string>& made, std::string& failed);

// A file of the directory that could not be given to the class's group.
struct UnsharedFile {
  std::string name;
  int error = 0;
};

// In a set-group-ID directory: every plain file gets the directory's group
// and the class file mode (links, such as the QEB link, and subdirectories
// are left as they are). shared receives every file that is the class's
// now; what could not be given is returned. Nothing is done elsewhere.
std::vector<UnsharedFile> ShareFilesWithClass(platform::FileSystem& dir, std::vector<std::string>& shared);

// Whether accounts other than the owner may make, rename or remove names in
// dir's current directory (its group or every account may write it).
bool OthersMayChangeNames(const platform::FileSystem& dir);

}  // namespace qeb::course

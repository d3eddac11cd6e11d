// All-or-nothing replacement of several files of a data directory. The new
// files lie in the directory under temporary names; the manifest
// "QEB~SWP.DAT" lists the renames that put them in place and the files to
// remove, and once it is on the disk (written as "QEB~SWP.TMP", then renamed)
// the replacement has happened: whoever opens the directory next under the
// exclusive lock finishes the renames it lists (they can be done again
// without harm) and removes it. A crash before that leaves the old files in
// place, the draft and some temporary files, which that opener removes.
//
// The manifest is text, one line per step: "R <from>\t<to>" renames,
// "D <name>" removes, and a last line "END".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace qeb::storage {

inline constexpr const char* kManifestName = "QEB~SWP.DAT";
inline constexpr const char* kManifestDraftName = "QEB~SWP.TMP";

// The temporary name of the n-th new file while it waits in the directory.
std::string TemporaryName(int n);

struct RenamePlan {
  // Files from elsewhere moved in under temporary names before the commit;
  // the draft is on the disk first, so an opener that finds it knows to
  // remove them.
  std::vector<std::pair<std::string, std::string>> staging;  // from, to
  std::vector<std::pair<std::string, std::string>> renames;  // from, to
  std::vector<std::string> removals;
};

// Commits the plan (the manifest reaches the disk) and carries it out.
// Returns 0 or an error number; after a failure past the commit the next
// opener finishes the work.
int CommitRenames(platform::FileSystem& fs, const RenamePlan& plan);
// Finishes a committed manifest left in the current directory, or drops an
// uncommitted draft and the temporary files of its replacement; done tells
// whether there was one to finish.
int FinishLeftRenames(platform::FileSystem& fs, bool& done);

}  // namespace qeb::storage

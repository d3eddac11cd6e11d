// Tests saved before versions were kept name their section only by its
// question keys. When a rebuild replaces such a section, the version it
// replaces (read before the build) is recorded in the versions file, so
// that those tests keep being followed to their questions afterwards.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "rebuild_report.h"

namespace qeb::rebuild {

// Records, in one write transaction on dataDir (seen on disk), the version
// before the build of every section that has tests saved before versions
// were kept and no version of its question keys recorded yet. Returns the
// problem when it could not (the tests then stay as they were: followed by
// position where that is safe); empty otherwise.
std::string RecordReplacedVersions(const SavedSections& before, const platform::FileSystem& disk,
                                   const std::string& dataDir);

}  // namespace qeb::rebuild

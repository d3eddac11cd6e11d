// qeb-class regrade: the saved tests rescored by today's keys, followed
// question by question through the versions they were taken on (see
// qeb-results' answer_follow.h for what can be rescored and what keeps its
// saved score). A dry run only tells, per section, how many tests would
// change, by how much on average, and whose most; a real run rewrites the
// affected answer codes, their details entries (which then name the version
// they are saved on) and the versions file in one write transaction, under
// the same crash rules as a save (storage/data_directory.h): stopped at any
// moment, the directory holds the old scores or the new ones. Like archive
// it refuses while a program uses the directory.
#pragma once

#include <ostream>
#include <string>

#include "platform/file_system.h"

namespace qeb::class_tool {

struct RegradeRequest {
  std::string dataDir;
  bool dryRun = false;
};

// Regrades through disk (its current directory is where relative paths
// start); what changes goes to out, refusals and problems to err. Returns
// the tool's exit code.
int RegradeClass(platform::FileSystem& disk, const RegradeRequest& request, std::ostream& out,
                 std::ostream& err);

}  // namespace qeb::class_tool

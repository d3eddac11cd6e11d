// Runs a built tool (tools/NAME in the build tree) as a separate process
// and collects what it wrote and how it ended.
#pragma once

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace qeb::support {

struct ToolRun {
  int exitCode = -1;  // -1 when the tool did not end normally
  std::string out;
  std::string err;
};

// The time zone the tools run in, so that the local times they write are
// the same on every machine: Central European Time, UTC+1, in summer UTC+2.
inline constexpr const char* kToolZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// stderr passes through scratch's "stderr.txt".
ToolRun RunTool(const std::string& tool, const ScratchDir& scratch, const std::vector<std::string>& args);

}  // namespace qeb::support

// The program frame's state for one run: where the run started, the debug
// log, the line-node pool and the busy indicator.
#pragma once

#include <string>

#include "frame/busy_indicator.h"
#include "frame/line_list.h"
#include "platform/text_file.h"

namespace qeb::frame {

struct FrameState {
  std::string StartDirectory;  // host path current at start
  bool DebugOn = false;
  platform::TextFile DebugLog;  // "DEBUG.TXT", open while DebugOn
  NodePool Nodes;
  BusyIndicator Busy;
};

}  // namespace qeb::frame

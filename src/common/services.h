// The services every subsystem shares for one run: the line-node pool, the
// busy indicator and the debug log.
#pragma once

#include "common/busy_indicator.h"
#include "common/line_list.h"
#include "platform/text_file.h"

namespace qeb::common {

struct Services {
  NodePool Nodes;
  BusyIndicator Busy;
  bool DebugOn = false;
  platform::TextFile DebugLog;  // "DEBUG.TXT", open while DebugOn
};

}  // namespace qeb::common

#include "connection_limits.h"

#include <sys/resource.h>

#include <algorithm>

namespace qeb::web {

namespace {

// qeb-web's own descriptors: the listening socket, the event loop's, the
// signals', the standard ones, with room to spare.
constexpr long kOwnDescriptors = 64;
constexpr long kMostConnections = 512;
constexpr long kFewestPerAddress = 16;  // a browser fetches a page over up to six at once
constexpr long kMostPerAddress = 32;

}  // namespace

long RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? 1L << 20 : static_cast<long>(limit.rlim_cur);
}

ConnectionCaps CapsFor(long descriptors, int maxSessions) {
  const long spare = descriptors - kOwnDescriptors - 2L * maxSessions;
  ConnectionCaps caps;
  caps.total = static_cast<int>(std::clamp(spare / 2, 8L, kMostConnections));
  caps.perAddress = static_cast<int>(
      std::min<long>(caps.total, std::clamp(caps.total / 4L, kFewestPerAddress, kMostPerAddress)));
  return caps;
}

bool ConnectionLimits::TryOpen(const std::string& address, bool proxy) {
  if (open_.Total() >= caps_.total) return false;
  if (!proxy && open_.From(address) >= caps_.perAddress) return false;
  open_.Take(address);
  return true;
}

}  // namespace qeb::web

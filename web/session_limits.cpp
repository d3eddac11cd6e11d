/*
 * Admits a session only while both the total and its address's count are below their caps, and
 * records the place in the tally when it does.
 */
#include "session_limits.h"

namespace qeb::web {

std::string AddressFullText(int perAddress) {
  return "This computer already has " + std::to_string(perAddress) + (perAddress == 1 ? " test" : " tests") +
         " open here. Close one of its tabs first.";
}

Admission SessionLimits::TryAdmit(const std::string& address) {
  // The room is checked first, so an address at its limit in a full room is told the room is full.
  if (admitted_.Total() >= max_) return Admission::kRoomFull;
  if (admitted_.From(address) >= perAddress_) return Admission::kAddressFull;
  admitted_.Take(address);
  return Admission::kAdmitted;
}

}  // namespace qeb::web

#include "session_limits.h"

namespace qeb::web {

std::string AddressFullText(int perAddress) {
  return "This computer already has " + std::to_string(perAddress) + (perAddress == 1 ? " test" : " tests") +
         " open here. Close one of its tabs first.";
}

Admission SessionLimits::TryAdmit(const std::string& address) {
  if (count_ >= max_) return Admission::kRoomFull;
  const auto found = byAddress_.find(address);
  if (found != byAddress_.end() && found->second >= perAddress_) return Admission::kAddressFull;
  ++byAddress_[address];
  ++count_;
  return Admission::kAdmitted;
}

void SessionLimits::Release(const std::string& address) {
  const auto found = byAddress_.find(address);
  if (found == byAddress_.end()) return;
  if (--found->second <= 0) byAddress_.erase(found);
  --count_;
}

}  // namespace qeb::web

#include "session_limits.h"

namespace qeb::web {

bool SessionLimits::TryAdmit(const std::string& address) {
  if (count_ >= max_) return false;
  int& fromAddress = byAddress_[address];
  if (fromAddress >= perAddress_) return false;
  ++fromAddress;
  ++count_;
  return true;
}

void SessionLimits::Release(const std::string& address) {
  const auto found = byAddress_.find(address);
  if (found == byAddress_.end()) return;
  if (--found->second <= 0) byAddress_.erase(found);
  --count_;
}

}  // namespace qeb::web

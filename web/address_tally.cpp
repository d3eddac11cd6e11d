/*
 * Counts places held per address and in all; an address's entry is erased once its count reaches
 * zero.
 */
#include "address_tally.h"

namespace qeb::web {

int AddressTally::From(const std::string& address) const {
  const auto found = byAddress_.find(address);
  return found == byAddress_.end() ? 0 : found->second;
}

void AddressTally::Take(const std::string& address) {
  ++byAddress_[address];
  ++total_;
}

void AddressTally::GiveBack(const std::string& address) {
  const auto found = byAddress_.find(address);
  // An address holding nothing leaves the total unchanged as well, so the total never drops
  // without a matching take.
  if (found == byAddress_.end()) return;
  if (--found->second <= 0) byAddress_.erase(found);
  --total_;
}

}  // namespace qeb::web

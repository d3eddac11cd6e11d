// Places taken, in all and per address: what the room's sessions and the
// connections that are not sessions yet are each capped by.
#pragma once

#include <map>
#include <string>

namespace qeb::web {

class AddressTally {
 public:
  int Total() const { return total_; }
  // The places address holds now.
  int From(const std::string& address) const;
  void Take(const std::string& address);
  // Gives back a place address took; nothing when it holds none.
  void GiveBack(const std::string& address);

 private:
  int total_ = 0;
  std::map<std::string, int> byAddress_;  // only addresses that hold a place
};

}  // namespace qeb::web

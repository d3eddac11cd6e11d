// How many sessions the room holds: at most so many at once, and at most
// so many from one address (one PC; behind a proxy, the address the proxy
// passes on, or the proxy's own when it is not trusted).
#pragma once

#include <string>

#include "address_tally.h"

namespace qeb::web {

inline constexpr const char* kRoomFull = "The test room is full. Try again in a minute.";
// What a tab beyond --per-address is told; perAddress is the limit.
std::string AddressFullText(int perAddress);

enum class Admission { kAdmitted, kRoomFull, kAddressFull };

class SessionLimits {
 public:
  SessionLimits(int maxSessions, int perAddress) : max_(maxSessions), perAddress_(perAddress) {}
  // Takes a place for a session from address, or says why there is none.
  Admission TryAdmit(const std::string& address);
  // Gives back a place TryAdmit took.
  void Release(const std::string& address) { admitted_.GiveBack(address); }
  int Count() const { return admitted_.Total(); }
  int PerAddress() const { return perAddress_; }

 private:
  int max_;
  int perAddress_;
  AddressTally admitted_;
};

}  // namespace qeb::web

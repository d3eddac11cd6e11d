// How many sessions the room holds: at most so many at once, and at most
// so many from one address (one PC, or one proxy in front of the room).
#pragma once

#include <map>
#include <string>

namespace qeb::web {

inline constexpr const char* kRoomFull = "The test room is full. Try again in a minute.";

class SessionLimits {
 public:
  SessionLimits(int maxSessions, int perAddress) : max_(maxSessions), perAddress_(perAddress) {}
  // Takes a place for a session from address; false when there is none.
  bool TryAdmit(const std::string& address);
  // Gives back a place TryAdmit took.
  void Release(const std::string& address);
  int Count() const { return count_; }

 private:
  int max_;
  int perAddress_;
  int count_ = 0;
  std::map<std::string, int> byAddress_;
};

}  // namespace qeb::web

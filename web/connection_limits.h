// Connections that are not yet sessions (a page being fetched, an upgrade
// on its way, a client that sends nothing) are capped, in total and per
// address, well below the descriptor limit: one laptop that opens a
// thousand idle connections then holds a few dozen, every other address
// still gets the page, and the room's sessions keep the descriptors they
// need.
#pragma once

#include <memory>
#include <string>

#include "address_tally.h"

namespace qeb::web {

struct ConnectionCaps {
  int total = 256;
  int perAddress = 32;
};

// Raises this process's soft descriptor limit to its hard limit; the
// limit now in force.
long RaiseDescriptorLimit();

// The caps for descriptors in all and maxSessions sessions, each holding
// its socket and its terminal, beside qeb-web's own few.
ConnectionCaps CapsFor(long descriptors, int maxSessions);

class ConnectionLimits {
 public:
  explicit ConnectionLimits(ConnectionCaps caps) : caps_(caps) {}
  // Takes a place for a connection from address; false when there is none.
  // A trusted proxy's connections count only against the total.
  bool TryOpen(const std::string& address, bool proxy);
  void Close(const std::string& address) { open_.GiveBack(address); }
  int Open() const { return open_.Total(); }

 private:
  ConnectionCaps caps_;
  AddressTally open_;
};

// A connection's place, given back when it closes or becomes a session.
class ConnectionPlace {
 public:
  ConnectionPlace() = default;
  // Shared, since a connection the loop still holds when qeb-web ends gives
  // its place back after the server itself is gone.
  ConnectionPlace(std::shared_ptr<ConnectionLimits> limits, std::string address)
      : limits_(std::move(limits)), address_(std::move(address)) {}
  ConnectionPlace(ConnectionPlace&& other) noexcept
      : limits_(std::move(other.limits_)), address_(std::move(other.address_)) {}
  ConnectionPlace& operator=(ConnectionPlace&&) = delete;
  ConnectionPlace(const ConnectionPlace&) = delete;
  ~ConnectionPlace() { GiveBack(); }
  void GiveBack() {
    if (limits_ != nullptr) limits_->Close(address_);
    limits_ = nullptr;
  }

 private:
  std::shared_ptr<ConnectionLimits> limits_;
  std::string address_;
};

}  // namespace qeb::web

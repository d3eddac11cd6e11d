// The HTTP side of qeb-web: it serves the page and its assets (everything
// else is 404) and turns a WebSocket upgrade at /session from an allowed
// origin into a session.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <memory>
#include <string>

#include "connection_limits.h"
#include "program_roster.h"
#include "server_settings.h"
#include "session_limits.h"
#include "web_session.h"

namespace qeb::web {

inline constexpr const char* kSessionTarget = "/session";

class WebServer {
 public:
  WebServer(boost::asio::io_context& io, ServerSettings settings, std::string page);
  // Binds and listens; throws boost::system::system_error when it cannot.
  void Start();
  // Takes no more connections, ends every session and hangs up its program,
  // kills what is left after the grace time, cuts off browsers that do not
  // answer; when no session and no program is left, the I/O loop stops.
  void Stop();
  unsigned short Port() const;

 private:
  void Accept();
  // Takes the connection when the caps leave it a place, else closes it.
  void Admit(boost::asio::ip::tcp::socket socket);
  void FinishWhenEmpty();

  boost::asio::io_context& io_;
  ServerSettings settings_;
  std::string page_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::shared_ptr<ConnectionLimits> connections_;
  SessionLimits limits_;
  ProgramRoster roster_;
  SessionRegistry sessions_;
  boost::asio::steady_timer stopping_;
  // Out of descriptors, the loop waits a moment before it accepts again.
  boost::asio::steady_timer acceptPause_;
  std::chrono::steady_clock::time_point stopAt_{};
  bool stopped_ = false;
};

}  // namespace qeb::web

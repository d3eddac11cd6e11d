// One browser tab: its WebSocket and the program it runs. Keys go from the
// socket to the program's terminal, the screen from the terminal to the
// socket. The session ends when either side ends, when the tab sends
// something that is not a key or nothing for too long, or when qeb-web
// stops; the program is hung up then, as a closed terminal window would.
#pragma once

#include <array>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <deque>
#include <memory>
#include <string>

#include "program_roster.h"
#include "server_settings.h"
#include "session_limits.h"

namespace qeb::web {

class SessionRegistry;

// What every session shares with the server.
struct SessionPlace {
  const ServerSettings& settings;
  SessionLimits& limits;
  ProgramRoster& roster;
  SessionRegistry& sessions;
};

class WebSession : public std::enable_shared_from_this<WebSession> {
 public:
  WebSession(boost::beast::tcp_stream stream, std::string address, SessionPlace place);
  ~WebSession();
  // Accepts the upgrade request, then starts the program if the room has
  // a place for it.
  void Run(boost::beast::http::request<boost::beast::http::string_body> request);
  // Ends the session with a reason the page shows.
  void End(const std::string& reason, boost::beast::websocket::close_code code);
  // Cuts the connection; the program is hung up.
  void Drop();

 private:
  struct Outgoing {
    std::string bytes;
    bool text;  // a notice for the page; else the program's screen
  };
  void Begin();
  void ReadScreen();
  void ReadKeys();
  void TakeMessage();
  void WaitForIdle();
  void HangUpProgram();
  void Send(std::string bytes, bool text);
  void Flush();
  // A session that ends before the program has drawn its first screen is
  // logged on stderr, one line with the reason and what the program said.
  void NoteOutput(const char* bytes, std::size_t count);
  void LogIfEarly(const std::string& reason);

  boost::beast::websocket::stream<boost::beast::tcp_stream> socket_;
  std::string address_;
  SessionPlace place_;
  bool admitted_ = false;
  bool ending_ = false;
  bool drawn_ = false;   // the program has taken over its terminal
  bool logged_ = false;  // the early end is in the log
  std::string said_;     // what the program wrote before its first screen
  bool writing_ = false;
  bool screenWaits_ = false;  // the next read of the screen waits for the queue to empty
  std::deque<Outgoing> outbox_;
  bool tooLong_ = false;  // the message being read has grown past the keys' bound
  pid_t program_ = -1;
  boost::asio::posix::stream_descriptor terminal_;
  boost::asio::steady_timer idle_;
  std::array<char, 16384> screen_{};
  boost::beast::flat_buffer keys_;
};

// The sessions alive, so that a stopping server can end each.
class SessionRegistry {
 public:
  void Add(const std::shared_ptr<WebSession>& session) { sessions_[session.get()] = session; }
  void Remove(WebSession* session) { sessions_.erase(session); }
  bool Empty() const { return sessions_.empty(); }
  template <typename Action>
  void ForEach(Action action) {
    auto copy = sessions_;
    for (auto& [key, weak] : copy)
      if (auto session = weak.lock()) action(*session);
  }

 private:
  std::map<WebSession*, std::weak_ptr<WebSession>> sessions_;
};

}  // namespace qeb::web

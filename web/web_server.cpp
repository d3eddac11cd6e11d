#include "web_server.h"

#include <boost/asio/ip/address.hpp>
#include <cerrno>

#include "http_connection.h"
#include "request_source.h"

namespace qeb::web {

using boost::asio::ip::tcp;
using boost::system::error_code;

namespace {

// How long a stopping server gives sessions to close before it leaves.
constexpr std::chrono::seconds kStopLimit{6};
constexpr std::chrono::milliseconds kStopPoll{50};
// How long the accept loop rests when the process or the system has no
// descriptor left: long enough not to spin, short enough that a session
// that ends meanwhile makes room for the next at once.
constexpr std::chrono::milliseconds kAcceptPause{100};

bool OutOfDescriptors(const error_code& error) {
  return error == boost::asio::error::no_descriptors || error.value() == ENFILE ||
         error == boost::asio::error::no_buffer_space || error == boost::asio::error::no_memory;
}

}  // namespace

WebServer::WebServer(boost::asio::io_context& io, ServerSettings settings, std::string page)
    : io_(io),
      settings_(std::move(settings)),
      page_(std::move(page)),
      acceptor_(io),
      connections_(std::make_shared<ConnectionLimits>(settings_.connections)),
      limits_(settings_.maxSessions, settings_.perAddress),
      roster_(io),
      stopping_(io),
      acceptPause_(io) {}

void WebServer::Start() {
  const tcp::endpoint endpoint(boost::asio::ip::make_address(settings_.listen), settings_.port);
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(tcp::acceptor::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(boost::asio::socket_base::max_listen_connections);
  Accept();
}

unsigned short WebServer::Port() const {
  error_code error;
  return acceptor_.local_endpoint(error).port();
}

void WebServer::Accept() {
  acceptor_.async_accept([this](error_code error, tcp::socket socket) {
    if (stopped_) return;
    if (!error) Admit(std::move(socket));
    if (OutOfDescriptors(error)) {
      acceptPause_.expires_after(kAcceptPause);
      acceptPause_.async_wait([this](error_code failed) {
        if (!failed && !stopped_) Accept();
      });
      return;
    }
    Accept();
  });
}

void WebServer::Admit(tcp::socket socket) {
  error_code error;
  const tcp::endpoint peer = socket.remote_endpoint(error);
  if (error) return;
  const std::string address = peer.address().to_string();
  if (!connections_->TryOpen(address, TrustedProxy(peer.address(), settings_.trustedProxies))) {
    // Closed at once: the client learns it as soon as it sends.
    socket.close(error);
    return;
  }
  std::make_shared<HttpConnection>(std::move(socket), peer.address(), page_,
                                   SessionPlace{settings_, limits_, roster_, sessions_},
                                   ConnectionPlace(connections_, address))
      ->Run();
}

void WebServer::Stop() {
  if (stopped_) return;
  stopped_ = true;
  error_code ignored;
  acceptor_.close(ignored);
  acceptPause_.cancel();
  sessions_.ForEach([](WebSession& session) {
    session.End("The server is stopping.", boost::beast::websocket::close_code::going_away);
  });
  stopAt_ = std::chrono::steady_clock::now() + kStopLimit;
  FinishWhenEmpty();
}

void WebServer::FinishWhenEmpty() {
  const auto now = std::chrono::steady_clock::now();
  if (now >= stopAt_ - (kStopLimit - kHangUpGrace)) roster_.KillAll();
  // A browser that does not answer the close is cut off.
  if (now >= stopAt_) sessions_.ForEach([](WebSession& session) { session.Drop(); });
  if (roster_.Running() == 0 && sessions_.Empty()) {
    roster_.StopWatching();
    io_.stop();
    return;
  }
  stopping_.expires_after(kStopPoll);
  stopping_.async_wait([this](error_code error) {
    if (!error) FinishWhenEmpty();
  });
}

}  // namespace qeb::web

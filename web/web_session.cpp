#include "web_session.h"

#include <unistd.h>

#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "client_message.h"
#include "web_assets.h"

namespace qeb::web {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::system::error_code;

WebSession::WebSession(beast::tcp_stream stream, std::string address, SessionPlace place)
    : socket_(std::move(stream)),
      address_(std::move(address)),
      place_(place),
      terminal_(socket_.get_executor()),
      idle_(socket_.get_executor()) {}

WebSession::~WebSession() {
  HangUpProgram();
  if (admitted_) place_.limits.Release(address_);
  place_.sessions.Remove(this);
}

void WebSession::Run(beast::http::request<beast::http::string_body> request) {
  beast::get_lowest_layer(socket_).expires_never();
  socket_.set_option(
      websocket::stream_base::timeout{std::chrono::seconds(30), websocket::stream_base::none(), false});
  socket_.read_message_max(kMaxClientMessage);
  socket_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& response) { response.set(beast::http::field::server, "qeb-web"); }));
  place_.sessions.Add(shared_from_this());
  socket_.async_accept(request, [self = shared_from_this()](error_code error) {
    if (error) return self->Drop();
    self->Begin();
  });
}

void WebSession::Begin() {
  if (ending_) return;
  if (!place_.limits.TryAdmit(address_)) return End(kRoomFull, websocket::close_code::try_again_later);
  admitted_ = true;
  const std::optional<StartedProgram> started = place_.roster.Start(
      place_.settings.programLink, place_.settings.dataDir, place_.settings.programEnvironment);
  if (!started) return End("The program could not be started.", websocket::close_code::internal_error);
  program_ = started->pid;
  terminal_.assign(started->terminal);
  socket_.binary(true);
  ReadScreen();
  ReadKeys();
  WaitForIdle();
}

void WebSession::ReadScreen() {
  terminal_.async_read_some(boost::asio::buffer(screen_),
                            [self = shared_from_this()](error_code error, std::size_t got) {
                              // The program closed its terminal: it has ended.
                              if (error)
                                return self->End("The program has ended.", websocket::close_code::normal);
                              if (self->ending_) return;
                              self->socket_.async_write(boost::asio::buffer(self->screen_.data(), got),
                                                        [self](error_code error, std::size_t) {
                                                          if (error) return self->Drop();
                                                          self->ReadScreen();
                                                        });
                            });
}

void WebSession::ReadKeys() {
  socket_.async_read(keys_, [self = shared_from_this()](error_code error, std::size_t) {
    if (error) return self->Drop();  // the tab closed, or sent what is no message
    const ClientMessage message =
        ReadClientMessage(beast::buffers_to_string(self->keys_.data()), self->socket_.got_text());
    self->keys_.consume(self->keys_.size());
    if (!message.accepted) return self->End(message.refusal, websocket::close_code::policy_error);
    if (self->ending_) return;
    self->WaitForIdle();
    auto keys = std::make_shared<std::string>(message.keys);
    boost::asio::async_write(self->terminal_, boost::asio::buffer(*keys),
                             [self, keys](error_code error, std::size_t) {
                               if (error)
                                 return self->End("The program has ended.", websocket::close_code::normal);
                               self->ReadKeys();
                             });
  });
}

void WebSession::WaitForIdle() {
  idle_.expires_after(std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::duration<double, std::ratio<60>>(place_.settings.idleMinutes)));
  idle_.async_wait([self = shared_from_this()](error_code error) {
    if (error) return;
    self->End("No key was pressed for " + MinutesText(self->place_.settings.idleMinutes) +
                  " minutes; the session has ended.",
              websocket::close_code::going_away);
  });
}

void WebSession::HangUpProgram() {
  if (program_ < 0) return;
  error_code ignored;
  terminal_.close(ignored);
  place_.roster.HangUp(program_);
  program_ = -1;
}

void WebSession::End(const std::string& reason, websocket::close_code code) {
  if (ending_) return;
  ending_ = true;
  idle_.cancel();
  HangUpProgram();
  // The page shows the reason; a close frame holds at most 123 bytes of it.
  websocket::close_reason why(code);
  why.reason = reason.substr(0, 123);
  beast::get_lowest_layer(socket_).expires_after(std::chrono::seconds(5));
  socket_.async_close(why, [self = shared_from_this()](error_code) { self->Drop(); });
}

// The connection is gone or useless: the program goes with it.
void WebSession::Drop() {
  ending_ = true;
  idle_.cancel();
  HangUpProgram();
  error_code ignored;
  beast::get_lowest_layer(socket_).socket().close(ignored);
}

}  // namespace qeb::web

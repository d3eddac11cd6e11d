/*
 * Runs one tab's session. After the WebSocket handshake it takes a place under the limits and
 * starts the program on a pseudo-terminal. Three loops then run: terminal output is sent to the
 * socket, each client message is written to the terminal as keys, and an idle timer ends the
 * session when no message comes. Every handler holds shared_from_this, so the session lives while
 * any operation is pending, and ending_ keeps the loops from starting new work. End sends a close
 * frame with a reason and then Drop closes the socket; each hangs up the program at most once.
 */
#include "web_session.h"

#include <unistd.h>

#include <algorithm>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <iostream>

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

// The place is given back only if Begin took one; HangUpProgram does nothing here when End or Drop
// already hung up.
WebSession::~WebSession() {
  HangUpProgram();
  if (admitted_) place_.limits.Release(address_);
  place_.sessions.Remove(this);
}

void WebSession::Run(beast::http::request<beast::http::string_body> request) {
  // The WebSocket timeouts take over from the TCP one: 30 s for the handshake, no idle timeout, no
  // keep-alive pings.
  beast::get_lowest_layer(socket_).expires_never();
  socket_.set_option(
      websocket::stream_base::timeout{std::chrono::seconds(30), websocket::stream_base::none(), false});
  socket_.read_message_max(kMaxClientMessageRead);
  socket_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& response) { response.set(beast::http::field::server, "qeb-web"); }));
  // Registered before the handshake, so the server's stop reaches a session that is still shaking
  // hands.
  place_.sessions.Add(shared_from_this());
  socket_.async_accept(request, [self = shared_from_this()](error_code error) {
    if (error) {
      self->LogIfEarly("the WebSocket handshake failed");
      return self->Drop();
    }
    self->Begin();
  });
}

void WebSession::Begin() {
  // The session may have been ended while the handshake was still running.
  if (ending_) return;
  switch (place_.limits.TryAdmit(address_)) {
    case Admission::kAdmitted: break;
    // A refused session closes with try_again_later, and admitted_ stays false, so the destructor
    // gives nothing back.
    case Admission::kRoomFull: return End(kRoomFull, websocket::close_code::try_again_later);
    case Admission::kAddressFull:
      return End(AddressFullText(place_.limits.PerAddress()), websocket::close_code::try_again_later);
  }
  // Set before the program starts, so a failed start still gives the place back in the destructor.
  admitted_ = true;
  const ServerSettings& settings = place_.settings;
  const std::optional<StartedProgram> started = place_.roster.Start(
      settings.program, settings.programName, settings.dataDir, settings.programEnvironment);
  if (!started) return End("The program could not be started.", websocket::close_code::internal_error);
  program_ = started->pid;
  // terminal_ takes the master descriptor and closes it in HangUpProgram.
  terminal_.assign(started->terminal);
  ReadScreen();
  ReadKeys();
  WaitForIdle();
}

void WebSession::NoteOutput(const char* bytes, std::size_t count) {
  if (drawn_) return;
  const std::string_view output(bytes, count);
  // The program draws with control sequences; its messages before it takes
  // the terminal (no course, an exec that failed) are plain lines.
  if (output.find("\x1b[") != std::string_view::npos) {
    drawn_ = true;
    said_.clear();
    return;
  }
  constexpr std::size_t kKept = 400;
  // Keeps at most 400 bytes: with 390 kept, 10 of 50 new bytes are added; at 400, substr(0, 0)
  // adds nothing.
  said_.append(output.substr(0, kKept - std::min(kKept, said_.size())));
}

void WebSession::LogIfEarly(const std::string& reason) {
  // Logs at most once per session, and never after the program has drawn.
  if (drawn_ || logged_) return;
  logged_ = true;
  std::string said;
  for (char c : said_) {
    // Each run of control bytes after some text becomes one space, and trailing spaces are
    // trimmed: "No course\r\nin /x\r\n" becomes "No course in /x".
    const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    if (!control)
      said += c;
    else if (!said.empty() && said.back() != ' ')
      said += ' ';
  }
  while (!said.empty() && said.back() == ' ') said.pop_back();
  std::cerr << "qeb-web: a session from " << address_ << " ended before its first screen: " << reason
            << (said.empty() ? "" : "; the program said: " + said) << std::endl;
}

void WebSession::ReadScreen() {
  terminal_.async_read_some(boost::asio::buffer(screen_),
                            [self = shared_from_this()](error_code error, std::size_t got) {
                              // The program closed its terminal: it has ended.
                              if (error)
                                return self->End("The program has ended.", websocket::close_code::normal);
                              // Output that arrives while the session is ending is thrown away,
                              // and no further read is started.
                              if (self->ending_) return;
                              self->NoteOutput(self->screen_.data(), got);
                              // Tells Flush to start the next read once the outbox is empty, so at
                              // most one read and its bytes are in flight.
                              self->screenWaits_ = true;
                              // Terminal bytes go in binary frames; notices go as text.
                              self->Send(std::string(self->screen_.data(), got), false);
                            });
}

void WebSession::Send(std::string bytes, bool text) {
  outbox_.push_back({std::move(bytes), text});
  // writing_ keeps a second write from starting while one is pending.
  if (!writing_) Flush();
}

// One write at a time; the screen is read again once all is sent, so a
// browser that reads slowly slows its own program, nothing else.
void WebSession::Flush() {
  if (ending_) return;
  if (outbox_.empty()) {
    writing_ = false;
    if (screenWaits_) {
      screenWaits_ = false;
      ReadScreen();
    }
    return;
  }
  writing_ = true;
  socket_.text(outbox_.front().text);
  socket_.async_write(boost::asio::buffer(outbox_.front().bytes),
                      [self = shared_from_this()](error_code error, std::size_t) {
                        if (error) return self->Drop();
                        // The front entry is removed only after its write completes, since the
                        // write uses its bytes.
                        self->outbox_.pop_front();
                        self->Flush();
                      });
}

void WebSession::ReadKeys() {
  constexpr std::size_t kChunk = 4096;
  // Each read adds at most 4096 bytes to keys_; one message may take many reads.
  socket_.async_read_some(keys_, kChunk, [self = shared_from_this()](error_code error, std::size_t) {
    if (error) {
      // The tab closed, or sent what is no message.
      self->LogIfEarly("the connection closed");
      return self->Drop();
    }
    // Beyond the bound nothing more is kept: the message is not typed.
    if (self->keys_.size() > kMaxClientMessage) {
      self->tooLong_ = true;
      self->keys_.consume(self->keys_.size());
    }
    if (!self->socket_.is_message_done()) return self->ReadKeys();
    self->TakeMessage();
  });
}

void WebSession::TakeMessage() {
  const std::string frame =
      tooLong_ ? std::string(kMaxClientMessage + 1, ' ') : beast::buffers_to_string(keys_.data());
  tooLong_ = false;
  keys_.consume(keys_.size());
  const ClientMessage message = ReadClientMessage(frame, socket_.got_text());
  if (!message.refusal.empty()) return End(message.refusal, websocket::close_code::policy_error);
  if (ending_) return;
  // Every message, accepted or not, rearms the idle timer; rearming cancels the pending wait,
  // whose handler then returns on its error.
  WaitForIdle();
  if (!message.accepted) {
    Send(message.notice, true);
    return ReadKeys();
  }
  // The shared string is captured by the handler, so the buffer outlives the write.
  auto keys = std::make_shared<std::string>(message.keys);
  boost::asio::async_write(terminal_, boost::asio::buffer(*keys),
                           [self = shared_from_this(), keys](error_code error, std::size_t) {
                             if (error)
                               return self->End("The program has ended.", websocket::close_code::normal);
                             // The next message is read only after the keys are written, so a
                             // program that stops reading its terminal holds back its own tab.
                             self->ReadKeys();
                           });
}

void WebSession::WaitForIdle() {
  // idleMinutes counts fractional minutes: 1.5 becomes 90000 ms.
  idle_.expires_after(std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::duration<double, std::ratio<60>>(place_.settings.idleMinutes)));
  idle_.async_wait([self = shared_from_this()](error_code error) {
    // An error means the wait was cancelled by a rearm, End or Drop.
    if (error) return;
    self->End("No key was pressed for " + MinutesText(self->place_.settings.idleMinutes) +
                  " minutes; the session has ended.",
              websocket::close_code::going_away);
  });
}

void WebSession::HangUpProgram() {
  // program_ is -1 before a start and after a hang-up, so the program is hung up only once.
  if (program_ < 0) return;
  error_code ignored;
  // Closing the master first makes pending terminal operations fail; their handlers call End,
  // which returns because ending_ is set.
  terminal_.close(ignored);
  place_.roster.HangUp(program_);
  program_ = -1;
}

void WebSession::End(const std::string& reason, websocket::close_code code) {
  // End runs once; Drop does not check ending_, so it may follow End.
  if (ending_) return;
  LogIfEarly(reason);
  ending_ = true;
  idle_.cancel();
  HangUpProgram();
  // The page shows the reason; a close frame holds at most 123 bytes of it.
  websocket::close_reason why(code);
  // A close frame's payload is at most 125 bytes, 2 of them the code.
  why.reason = reason.substr(0, 123);
  // The close handshake gets 5 s; after that the handler runs with an error and Drop closes the
  // socket anyway.
  beast::get_lowest_layer(socket_).expires_after(std::chrono::seconds(5));
  socket_.async_close(why, [self = shared_from_this()](error_code) { self->Drop(); });
}

// The connection is gone or useless: the program goes with it.
void WebSession::Drop() {
  // Does nothing when End already logged or the program has drawn.
  LogIfEarly("the connection was dropped");
  ending_ = true;
  idle_.cancel();
  HangUpProgram();
  error_code ignored;
  // Closing the TCP socket makes pending socket operations finish with errors, and their handlers
  // start nothing new.
  beast::get_lowest_layer(socket_).socket().close(ignored);
}

}  // namespace qeb::web

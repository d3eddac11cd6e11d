// One HTTP connection: requests read with Beast's parser (bounded head, no
// body), answered from the built-in assets, until it is upgraded to a
// session or closed.
#pragma once

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>
#include <optional>
#include <string>

#include "connection_limits.h"
#include "web_session.h"

namespace qeb::web {

// The largest request head; a browser's is under 2 KB.
inline constexpr std::uint32_t kMaxRequestHead = 8192;
// How long a request head may take to arrive, and a kept-alive connection
// may wait for the next: a browser sends one at once, a client that sends
// a byte now and then is cut off.
inline constexpr std::chrono::seconds kRequestHeadTime{5};

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  // place: this connection's place among those that are not yet sessions.
  HttpConnection(boost::asio::ip::tcp::socket socket, boost::asio::ip::address peer, const std::string& page,
                 SessionPlace place, ConnectionPlace connection);
  void Run();

 private:
  void ReadRequest();
  void Answer();
  void Upgrade();
  // Answers with status and a short text, then closes.
  void Refuse(boost::beast::http::status status, std::string_view text);

  boost::beast::tcp_stream stream_;
  boost::asio::ip::address peer_;
  const std::string& page_;
  SessionPlace place_;
  ConnectionPlace connection_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
};

}  // namespace qeb::web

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

#include "web_session.h"

namespace qeb::web {

// The largest request head; a browser's is under 2 KB.
inline constexpr std::uint32_t kMaxRequestHead = 8192;

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(boost::asio::ip::tcp::socket socket, const std::string& page, SessionPlace place);
  void Run();

 private:
  void ReadRequest();
  void Answer();
  void Upgrade();

  boost::beast::tcp_stream stream_;
  const std::string& page_;
  SessionPlace place_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
};

}  // namespace qeb::web

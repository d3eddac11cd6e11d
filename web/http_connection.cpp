/*
 * Serves one TCP connection. ReadRequest parses a head with no body, and Answer checks the Host,
 * then upgrades, serves the page or an asset, or answers not found. After each answer that keeps
 * the connection alive, it reads the next request; refusals and bad requests are answered once,
 * then the send side is shut. Upgrade gives back the connection's place and hands the stream and
 * parsed request to a WebSession. Every handler captures shared_from_this, so the connection lives
 * while an operation is pending.
 */
#include "http_connection.h"

#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "origin_check.h"
#include "request_source.h"
#include "web_assets.h"
#include "web_server.h"

namespace qeb::web {

namespace beast = boost::beast;
namespace http = beast::http;
using boost::system::error_code;

namespace {

// How long an answer (the terminal's script is the largest) may take to send.
constexpr std::chrono::seconds kAnswerTime{30};

// The value of the last header of that name, as a proxy that appends leaves it.
std::string_view LastValue(const http::request<http::string_body>& request, std::string_view name) {
  // With no header of that name the empty view is returned.
  std::string_view value;
  for (auto [at, end] = request.equal_range(name); at != end; ++at) value = at->value();
  return value;
}

// Where the page may open its session: its own origin, and (for browsers
// that do not count WebSockets as 'self') the same host by ws: and wss:.
std::string SessionSources(const http::request<http::string_body>& request) {
  const std::string_view host = request[http::field::host];
  // Only a Host made of letters, digits, dots, hyphens, colons and brackets goes into the policy;
  // anything else, spaces or semicolons included, falls back to 'self' alone.
  const bool plain = !host.empty() && host.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789.-:[]") == std::string_view::npos;
  if (!plain) return "'self'";
  return "'self' ws://" + std::string(host) + " wss://" + std::string(host);
}

http::response<http::string_body> Respond(const http::request<http::string_body>& request,
                                          http::status status, std::string_view contentType,
                                          std::string_view body) {
  http::response<http::string_body> response(status, request.version());
  response.set(http::field::server, "qeb-web");
  response.set(http::field::content_type, contentType);
  response.set(http::field::cache_control, "no-store");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Content-Security-Policy", "default-src 'self'; connect-src " + SessionSources(request) +
                                              "; style-src 'self' 'unsafe-inline'; frame-ancestors 'none'");
  response.set("Referrer-Policy", "no-referrer");
  response.keep_alive(request.keep_alive());
  if (request.method() != http::verb::head) response.body() = body;
  response.prepare_payload();
  // prepare_payload set Content-Length from the empty body, so a HEAD is then told the length a
  // GET would get.
  if (request.method() == http::verb::head) response.content_length(body.size());
  return response;
}

}  // namespace

HttpConnection::HttpConnection(boost::asio::ip::tcp::socket socket, boost::asio::ip::address peer,
                               const std::string& page, SessionPlace place, ConnectionPlace connection)
    : stream_(std::move(socket)),
      peer_(std::move(peer)),
      page_(page),
      place_(place),
      connection_(std::move(connection)) {}

void HttpConnection::Run() {
  ReadRequest();
}

void HttpConnection::ReadRequest() {
  // A fresh parser is made for each request, since a Beast parser reads one message; its limits
  // must be set before the read starts.
  parser_.emplace();
  parser_->header_limit(kMaxRequestHead);
  // A body limit of zero makes any request that carries a body fail the read, so it takes the
  // bad-request path.
  parser_->body_limit(0);
  stream_.expires_after(kRequestHeadTime);
  http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](error_code error, std::size_t) {
    // The client closed cleanly between requests; only the send side is shut, and dropping the
    // last reference then destroys the connection.
    if (error == http::error::end_of_stream) {
      error_code ignored;
      self->stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
      return;
    }
    if (error) {
      // A malformed or oversized request is answered, then the connection closes.
      if (error != beast::error::timeout && error != boost::asio::error::operation_aborted &&
          error != boost::asio::error::connection_reset && error != boost::asio::error::eof) {
        // Answered as HTTP/1.1 (version 11) whatever the request said, since its version may never
        // have been parsed.
        auto response = std::make_shared<http::response<http::string_body>>(http::status::bad_request, 11);
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        response->body() = "Bad request\n";
        response->keep_alive(false);
        response->prepare_payload();
        self->stream_.expires_after(kAnswerTime);
        // The response is captured so that it outlives the asynchronous write.
        http::async_write(self->stream_, *response, [self, response](error_code, std::size_t) {
          error_code ignored;
          self->stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
        });
      }
      return;
    }
    self->Answer();
  });
}

void HttpConnection::Answer() {
  const http::request<http::string_body>& request = parser_->get();
  // A name that is not this server's is a page of someone else's that had
  // its name resolve here: it gets neither the page nor a session.
  if (!HostAllowed(request[http::field::host], place_.settings.allowedHosts))
    return Refuse(http::status::misdirected_request, "This server does not answer to that name.\n");
  // Only an upgrade to kSessionTarget becomes a session; an upgrade to any other target is
  // answered like a plain request.
  if (beast::websocket::is_upgrade(request) && request.target() == kSessionTarget) return Upgrade();
  const bool reading = request.method() == http::verb::get || request.method() == http::verb::head;
  std::optional<Asset> asset;
  // The page takes its options from the query (?reader=1); only the page does.
  const std::string_view target = request.target();
  // The page matches / with any query, so /?reader=1 gets it too; assets are looked up by the full
  // target.
  if (reading && target.substr(0, target.find('?')) == "/") asset = Asset{"text/html; charset=utf-8", page_};
  if (reading && !asset) asset = FindAsset(request.target());
  // A method other than GET or HEAD, or an unknown target, gets 404.
  auto response = std::make_shared<http::response<http::string_body>>(
      asset ? Respond(request, http::status::ok, asset->contentType, asset->body)
            : Respond(request, http::status::not_found, "text/plain; charset=utf-8", "Not found\n"));
  stream_.expires_after(kAnswerTime);
  http::async_write(stream_, *response, [self = shared_from_this(), response](error_code error, std::size_t) {
    if (error) return;
    // need_eof holds when the answer was not kept alive, for example when the request asked to
    // close or was HTTP/1.0 without keep-alive.
    if (response->need_eof()) {
      error_code ignored;
      self->stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
      return;
    }
    self->ReadRequest();
  });
}

void HttpConnection::Refuse(http::status status, std::string_view text) {
  auto response = std::make_shared<http::response<http::string_body>>(
      Respond(parser_->get(), status, "text/plain; charset=utf-8", text));
  // Replaces Respond's connect-src, which was built from the Host being refused.
  response->set("Content-Security-Policy", "default-src 'none'");  // no name of the request's in it
  response->keep_alive(false);
  stream_.expires_after(kAnswerTime);
  http::async_write(stream_, *response, [self = shared_from_this(), response](error_code, std::size_t) {
    error_code ignored;
    self->stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
  });
}

void HttpConnection::Upgrade() {
  const http::request<http::string_body>& head = parser_->get();
  const RequestSource source = SourceOf(peer_, LastValue(head, "X-Forwarded-For"),
                                        LastValue(head, "X-Forwarded-Proto"), place_.settings.trustedProxies);
  // Origin is checked only here, at the upgrade; page and asset fetches are not checked against
  // it.
  if (!OriginAllowed(head[http::field::origin], source.scheme, head[http::field::host],
                     place_.settings.allowedOrigins))
    return Refuse(http::status::forbidden, "This page may not open a session\n");
  // A session is counted by the room's limits instead.
  connection_.GiveBack();
  auto session = std::make_shared<WebSession>(std::move(stream_), source.address, place_);
  // release() hands the parsed upgrade request to the session, and parser_ is not used after this.
  session->Run(parser_->release());
}

}  // namespace qeb::web

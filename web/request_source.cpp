/*
 * Works out a request's client address and scheme. Both start as the peer's address and "http".
 * They are replaced from the last entries of X-Forwarded-For and X-Forwarded-Proto only when the
 * peer is one of the trusted proxies and the entry is usable.
 */
#include "request_source.h"

#include <algorithm>

namespace qeb::web {

namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  // Empty or all-blank text gives an empty view.
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// The last entry of a comma-separated list.
std::string_view LastHop(std::string_view list) {
  // For "a, b" the last hop is "b"; text without a comma is taken whole.
  const std::size_t comma = list.rfind(',');
  return Trimmed(comma == std::string_view::npos ? list : list.substr(comma + 1));
}

}  // namespace

bool TrustedProxy(const boost::asio::ip::address& peer,
                  const std::vector<boost::asio::ip::address>& trusted) {
  return std::find(trusted.begin(), trusted.end(), peer) != trusted.end();
}

RequestSource SourceOf(const boost::asio::ip::address& peer, std::string_view forwardedFor,
                       std::string_view forwardedProto,
                       const std::vector<boost::asio::ip::address>& trusted) {
  RequestSource source{peer.to_string(), "http"};
  if (!TrustedProxy(peer, trusted)) return source;
  boost::system::error_code error;
  const boost::asio::ip::address client =
      boost::asio::ip::make_address(std::string(LastHop(forwardedFor)), error);
  if (!error) source.address = client.to_string();
  const std::string_view proto = LastHop(forwardedProto);
  // Only "https" written all in lower or all in upper case switches the scheme; "Https" or
  // anything else keeps "http".
  if (proto == "https" || proto == "HTTPS") source.scheme = "https";
  return source;
}

}  // namespace qeb::web

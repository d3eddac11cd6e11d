// Where a request comes from and by which scheme. Behind a proxy every
// connection comes from the proxy: only a proxy named with --trust-proxy
// may say whom it passes on (X-Forwarded-For's last hop, the address the
// proxy itself saw) and by which scheme (X-Forwarded-Proto). From anyone
// else those headers are ignored, so that no client can pass itself off as
// another address or as HTTPS.
#pragma once

#include <boost/asio/ip/address.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace qeb::web {

struct RequestSource {
  std::string address;          // the client's, as the per-address limit counts it
  std::string scheme = "http";  // "http" or "https"
};

// Whether peer is one of trusted (the addresses --trust-proxy gives).
bool TrustedProxy(const boost::asio::ip::address& peer, const std::vector<boost::asio::ip::address>& trusted);

// forwardedFor, forwardedProto: the headers' last values, empty when absent.
RequestSource SourceOf(const boost::asio::ip::address& peer, std::string_view forwardedFor,
                       std::string_view forwardedProto, const std::vector<boost::asio::ip::address>& trusted);

}  // namespace qeb::web

/*
 * Checks the Host header and an upgrade's Origin. ReadAuthority parses host[:port] into a
 * normalized Authority or refuses it. HostAllowed accepts IP literals, localhost and listed names.
 * OriginAllowed accepts a listed origin, or one whose scheme, host and port match the request's
 * Host.
 */
#include "origin_check.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <optional>

#include "platform/letter_case.h"

namespace qeb::web {

namespace {

std::string_view WithoutTrailingSlash(std::string_view text) {
  if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

// A host and its port as a URL's authority gives them: the name in lower
// case without a trailing dot, a v6 literal without its brackets, the port
// ("" when none). Nothing for anything else (user names, paths, spaces).
struct Authority {
  std::string host;
  std::string port;
  bool literal = false;  // an IP address
};

std::optional<Authority> ReadAuthority(std::string_view text) {
  Authority authority;
  std::string_view host = text;
  std::string_view port;
  // A bracketed v6 literal: [::1]:8080 gives host ::1 and port 8080, and anything after ] other
  // than a colon is refused.
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return std::nullopt;
    if (!rest.empty()) port = rest.substr(1);
    boost::system::error_code error;
    boost::asio::ip::make_address_v6(std::string(host), error);
    if (error) return std::nullopt;
    authority.literal = true;
  } else {
    // rfind takes the last colon, so an unbracketed ::1 leaves host ":", which the character check
    // below refuses.
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
    }
    if (host.empty() ||
        host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
            std::string_view::npos)
      return std::nullopt;
    // One trailing dot is dropped, so example.org. matches example.org; a host of just "." becomes
    // empty and is refused.
    if (host.back() == '.') host.remove_suffix(1);
    if (host.empty()) return std::nullopt;
    boost::system::error_code error;
    boost::asio::ip::make_address_v4(std::string(host), error);
    authority.literal = !error;
  }
  if (!port.empty() && (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos))
    return std::nullopt;
  authority.host = platform::LowerLetters(host);
  authority.port = std::string(port);
  return authority;
}

}  // namespace

bool HostAllowed(std::string_view host, const std::vector<std::string>& names) {
  const std::optional<Authority> authority = ReadAuthority(host);
  if (!authority) return false;
  // Any IP literal is accepted, and so is localhost in any case; names are compared without case
  // and without one trailing dot on the listed name.
  if (authority->literal || authority->host == "localhost") return true;
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    std::string_view allowed = name;
    if (!allowed.empty() && allowed.back() == '.') allowed.remove_suffix(1);
    return platform::EqualIgnoringCase(authority->host, allowed);
  });
}

bool OriginAllowed(std::string_view origin, std::string_view scheme, std::string_view host,
                   const std::vector<std::string>& allowed) {
  origin = WithoutTrailingSlash(origin);
  // The literal origin null, which opaque pages send, is refused.
  if (origin.empty() || origin == "null") return false;
  for (const std::string& entry : allowed)
    if (platform::EqualIgnoringCase(origin, WithoutTrailingSlash(entry))) return true;
  const std::string prefix = std::string(scheme) + "://";
  if (origin.size() <= prefix.size() || !platform::EqualIgnoringCase(origin.substr(0, prefix.size()), prefix))
    return false;
  const std::optional<Authority> from = ReadAuthority(origin.substr(prefix.size()));
  const std::optional<Authority> to = ReadAuthority(host);
  if (!from || !to) return false;
  // A browser leaves the scheme's own port out of the origin.
  const std::string defaultPort = scheme == "https" ? "443" : "80";
  const auto port = [&](const std::string& p) { return p.empty() ? defaultPort : p; };
  return from->host == to->host && port(from->port) == port(to->port);
}

}  // namespace qeb::web

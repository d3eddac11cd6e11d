// What a browser tab sends qeb-web: any message is either taken as keys,
// byte for byte, told off as too long, or refused with a reason; a Host is
// answered only when it is a plain name or address; and an Origin is let
// through only when it names the page's own host or a listed origin.
//
// Input: byte 0 says whether the message came as text (bit 0); the rest is
// the message. The same rest, split at the first two line feeds, is an
// Origin header, a Host header and one allowed origin.
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client_message.h"
#include "origin_check.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

bool EndsWithNoCase(std::string_view text, std::string_view end) {
  if (end.size() > text.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) !=
        std::tolower(static_cast<unsigned char>(end[i])))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qeb::web;
  if (size == 0) return 0;
  const bool text = (data[0] & 1) != 0;
  const std::string_view frame(reinterpret_cast<const char*>(data + 1), size - 1);

  const ClientMessage message = ReadClientMessage(frame, text);
  if (message.accepted) {
    Require(text && frame.size() <= kMaxClientMessage && IsUtf8(frame));
    Require(message.keys == frame && message.refusal.empty() && message.notice.empty());
  } else if (!message.notice.empty()) {
    Require(text && frame.size() > kMaxClientMessage && message.refusal.empty() && message.keys.empty());
  } else {
    Require(!message.refusal.empty() && message.keys.empty());
    Require(!text || !IsUtf8(frame));
  }

  const std::size_t first = frame.find('\n');
  const std::string_view origin = frame.substr(0, first);
  std::string_view rest = first == std::string_view::npos ? std::string_view() : frame.substr(first + 1);
  const std::size_t second = rest.find('\n');
  const std::string_view host = rest.substr(0, second);
  const std::string_view listed =
      second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);
  // Without a list, an origin passes only when it is the page's own host
  // reached by plain or secure HTTP.
  if (OriginAllowed(origin, "http", host, {})) {
    std::string_view bare = origin;
    if (!bare.empty() && bare.back() == '/') bare.remove_suffix(1);
    Require(!host.empty() && bare.size() > 7 && EndsWithNoCase(bare.substr(0, 7), "http://"));
    Require(bare.substr(7).find_first_of("/@?# ") == std::string_view::npos);
    Require(host.find_first_of("/@?# ") == std::string_view::npos);
  }
  if (HostAllowed(host, {})) Require(host.find_first_of("/@?# ") == std::string_view::npos);
  // A listed origin passes as it is ("null", an opaque origin, never).
  std::string_view bareListed = listed;
  if (!bareListed.empty() && bareListed.back() == '/') bareListed.remove_suffix(1);
  if (!bareListed.empty() && bareListed != "null")
    Require(OriginAllowed(listed, "http", "", {std::string(listed)}));
  return 0;
}

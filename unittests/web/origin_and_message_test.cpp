// Which names and origins may reach a session, whom a proxy may vouch for,
// and which messages are keys.
#include <gtest/gtest.h>

#include "client_message.h"
#include "origin_check.h"
#include "request_source.h"

namespace qeb::web {
namespace {

TEST(HostAllowed, NamesNoOneElseCanPointHere) {
  const std::vector<std::string> names = {"qeb.school.example", "Room12."};
  const struct {
    const char* host;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:8080", true},
      {"10.1.2.3", true},  // any IP literal: no DNS can rebind it
      {"[::1]:8080", true},
      {"[2001:db8::7]", true},
      {"localhost:8080", true},
      {"LocalHost", true},
      {"localhost.:8080", true},  // the same name, fully qualified
      {"192.0.2.10:8080", true},  // the address it listens on, a literal too
      {"qeb.school.example", true},
      {"QEB.School.Example:443", true},
      {"qeb.school.example.", true},
      {"room12", true},  // listed with a trailing dot
      {"evil.example:8080", false},
      {"qeb.school.example.evil.example", false},
      {"school.example", false},
      {"127.0.0.1.nip.io:8080", false},
      {"2130706433:8080", false},  // a number is a name to this check, and not one of ours
      {"[::1", false},
      {"[evil.example]:8080", false},
      {"user@127.0.0.1", false},
      {"127.0.0.1:80a", false},
      {"127.0.0.1/x", false},
      {"", false},
      {".", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HostAllowed(c.host, names), c.allowed) << c.host;
}

struct OriginCase {
  const char* origin;
  const char* scheme;
  const char* host;
  bool allowed;
};

TEST(OriginAllowed, OnlyThePagesOwnHostAndSchemeOrAListedOrigin) {
  // As copied from the address bar, with its slash.
  const std::vector<std::string> listed = {"https://qeb.school.example/"};
  const OriginCase cases[] = {
      {"http://127.0.0.1:8080", "http", "127.0.0.1:8080", true},
      {"https://QEB.School.Example", "https", "qeb.school.example", true},  // hosts have no case
      {"http://127.0.0.1:8080/", "http", "127.0.0.1:8080", true},
      {"http://localhost:8080", "http", "LOCALHOST:8080", true},
      {"http://[::1]:8080", "http", "[::1]:8080", true},
      {"https://qeb.school.example", "http", "127.0.0.1:8080", true},  // listed
      {"https://qeb.school.example/", "http", "127.0.0.1:8080", true},
      {"https://qeb.school.example:443", "https", "qeb.school.example", true},  // the scheme's own port
      {"https://qeb.school.example.", "https", "qeb.school.example", true},     // a trailing dot
      {"http://127.0.0.1:8081", "http", "127.0.0.1:8080", false},  // another port is another site
      {"http://127.0.0.1", "http", "127.0.0.1:8080", false},
      {"http://evil.example", "http", "127.0.0.1:8080", false},
      {"http://127.0.0.1:8080.evil.example", "http", "127.0.0.1:8080", false},
      {"http://user@127.0.0.1:8080", "http", "user@127.0.0.1:8080", false},
      {"ftp://127.0.0.1:8080", "http", "127.0.0.1:8080", false},
      {"127.0.0.1:8080", "http", "127.0.0.1:8080", false},
      {"http://qeb.school.example", "http", "127.0.0.1:8080", false},  // the list names https
      // The page over HTTPS, the request over plain HTTP: only a trusted
      // proxy makes the scheme https; and back.
      {"https://room.example:8080", "http", "room.example:8080", false},
      {"http://qeb.school.example", "https", "qeb.school.example", false},
      {"null", "http", "127.0.0.1:8080", false},
      {"", "http", "127.0.0.1:8080", false},
      {"http://", "http", "", false},
  };
  for (const OriginCase& c : cases)
    EXPECT_EQ(OriginAllowed(c.origin, c.scheme, c.host, listed), c.allowed) << c.origin << " on " << c.host;
}

TEST(SourceOf, OnlyATrustedProxySaysWhomItPassesOn) {
  const std::vector<boost::asio::ip::address> trusted = {boost::asio::ip::make_address("127.0.0.1"),
                                                         boost::asio::ip::make_address("::1")};
  const struct {
    const char* peer;
    const char* forwardedFor;
    const char* forwardedProto;
    const char* address;
    const char* scheme;
  } cases[] = {
      {"127.0.0.1", "10.0.0.7", "https", "10.0.0.7", "https"},
      {"::1", "10.0.0.7", "http", "10.0.0.7", "http"},
      // The last hop is the address the proxy saw; the rest came from the client.
      {"127.0.0.1", "6.6.6.6, 10.0.0.7", "http, https", "10.0.0.7", "https"},
      {"127.0.0.1", "10.0.0.7 , 10.0.0.8 ", "", "10.0.0.8", "http"},
      {"127.0.0.1", "", "", "127.0.0.1", "http"},
      {"127.0.0.1", "not-an-address", "ftp", "127.0.0.1", "http"},
      {"192.0.2.5", "10.0.0.7", "https", "192.0.2.5", "http"},  // not a proxy: ignored
  };
  for (const auto& c : cases) {
    const RequestSource source =
        SourceOf(boost::asio::ip::make_address(c.peer), c.forwardedFor, c.forwardedProto, trusted);
    EXPECT_EQ(source.address, c.address) << c.peer << " " << c.forwardedFor;
    EXPECT_EQ(source.scheme, c.scheme) << c.peer << " " << c.forwardedProto;
  }
}

TEST(ReadClientMessage, TakesTypedKeysTellsOfALongPasteAndRefusesTheRest) {
  enum Outcome { kTyped, kTooLong, kRefused };
  struct Case {
    std::string frame;
    bool text;
    Outcome outcome;
  };
  const Case cases[] = {
      {"a", true, kTyped},
      {"\x1bOB", true, kTyped},
      {"\r", true, kTyped},
      {"\xc3\xa9", true, kTyped},  // é, as a browser sends it
      {std::string(kMaxClientMessage, 'a'), true, kTyped},
      {std::string(kMaxClientMessage + 1, 'a'), true, kTooLong},
      {std::string(kMaxClientMessage + 1, 'a'), false, kRefused},
      {"a", false, kRefused},  // binary
      {"\xc3", true, kRefused},
      {"\xc0\xaf", true, kRefused},      // overlong
      {"\xed\xa0\x80", true, kRefused},  // a surrogate
  };
  for (const Case& c : cases) {
    const ClientMessage message = ReadClientMessage(c.frame, c.text);
    EXPECT_EQ(message.accepted, c.outcome == kTyped) << c.frame.substr(0, 8);
    EXPECT_EQ(message.keys, c.outcome == kTyped ? c.frame : "") << c.frame.substr(0, 8);
    EXPECT_EQ(message.notice.empty(), c.outcome != kTooLong) << c.frame.substr(0, 8);
    EXPECT_EQ(message.refusal.empty(), c.outcome != kRefused) << c.frame.substr(0, 8);
  }
}

}  // namespace
}  // namespace qeb::web

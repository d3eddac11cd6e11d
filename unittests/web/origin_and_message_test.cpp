// Which origins may open a session, and which messages are keys.
#include <gtest/gtest.h>

#include "client_message.h"
#include "origin_check.h"

namespace qeb::web {
namespace {

struct OriginCase {
  const char* origin;
  const char* host;
  bool allowed;
};

TEST(OriginAllowed, OnlyThePagesOwnHostOrAListedOrigin) {
  const std::vector<std::string> listed = {"https://qeb.school.example"};
  const OriginCase cases[] = {
      {"http://127.0.0.1:8080", "127.0.0.1:8080", true},
      {"https://QEB.School.Example", "qeb.school.example", true},  // hosts have no case
      {"http://127.0.0.1:8080/", "127.0.0.1:8080", true},
      {"https://qeb.school.example", "127.0.0.1:8080", true},  // listed
      {"https://qeb.school.example/", "127.0.0.1:8080", true},
      {"http://127.0.0.1:8081", "127.0.0.1:8080", false},  // another port is another site
      {"http://127.0.0.1", "127.0.0.1:8080", false},
      {"http://evil.example", "127.0.0.1:8080", false},
      {"http://127.0.0.1:8080.evil.example", "127.0.0.1:8080", false},
      {"http://user@127.0.0.1:8080", "user@127.0.0.1:8080", false},
      {"ftp://127.0.0.1:8080", "127.0.0.1:8080", false},
      {"127.0.0.1:8080", "127.0.0.1:8080", false},
      {"http://qeb.school.example", "127.0.0.1:8080", false},  // the list names https
      {"null", "127.0.0.1:8080", false},
      {"", "127.0.0.1:8080", false},
      {"http://", "", false},
  };
  for (const OriginCase& c : cases) EXPECT_EQ(OriginAllowed(c.origin, c.host, listed), c.allowed) << c.origin;
}

TEST(ReadClientMessage, TakesTypedKeysAndRefusesTheRest) {
  struct Case {
    std::string frame;
    bool text;
    bool accepted;
  };
  const Case cases[] = {
      {"a", true, true},
      {"\x1bOB", true, true},
      {"\r", true, true},
      {"\xc3\xa9", true, true},  // é, as a browser sends it
      {std::string(kMaxClientMessage, 'a'), true, true},
      {std::string(kMaxClientMessage + 1, 'a'), true, false},
      {"a", false, false},  // binary
      {"\xc3", true, false},
      {"\xc0\xaf", true, false},      // overlong
      {"\xed\xa0\x80", true, false},  // a surrogate
  };
  for (const Case& c : cases) {
    const ClientMessage message = ReadClientMessage(c.frame, c.text);
    EXPECT_EQ(message.accepted, c.accepted) << c.frame.substr(0, 8);
    EXPECT_EQ(message.keys, c.accepted ? c.frame : "") << c.frame.substr(0, 8);
    EXPECT_EQ(message.refusal.empty(), c.accepted) << c.frame.substr(0, 8);
  }
}

}  // namespace
}  // namespace qeb::web

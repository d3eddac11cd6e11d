// The HTTP and WebSocket edge of a running qeb-web under malformed input:
// requests and frames made by mutating good ones, from a fixed seed (or
// QEB_WEB_EDGE_SEED, with QEB_WEB_EDGE_ROUNDS for a longer run). Each bad
// one ends at most its own connection and its own program; the server
// serves on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <thread>

#include "web_rig.h"

namespace qeb::web::testing {
namespace {

int FromEnvironment(const char* name, int otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : otherwise;
}

// A copy of good with a few random changes: bytes replaced, inserted or
// removed, a piece repeated, or the end cut off.
std::string Mutate(std::string text, std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  const int changes = 1 + static_cast<int>(random() % 6);
  for (int i = 0; i < changes && !text.empty(); ++i) {
    const std::size_t at = random() % text.size();
    switch (random() % 5) {
      case 0: text[at] = static_cast<char>(byte(random)); break;
      case 1: text.insert(at, 1, static_cast<char>(byte(random))); break;
      case 2: text.erase(at, 1 + random() % 8); break;
      case 3: text.insert(at, text.substr(at, 1 + random() % 64)); break;
      default: text.resize(at); break;
    }
  }
  return text;
}

// A WebSocket frame from the browser: FIN and opcode, the mask bit and a
// length field (7 bits, 16 or 64), a mask and the payload.
std::string Frame(std::mt19937& random) {
  std::string frame;
  const int opcode = static_cast<int>(random() % 16);
  frame += static_cast<char>((random() % 2 ? 0x80 : 0) | opcode);
  const bool masked = random() % 8 != 0;
  const std::size_t length = random() % 3 == 0 ? random() % 70000 : random() % 200;
  if (length < 126) {
    frame += static_cast<char>((masked ? 0x80 : 0) | length);
  } else if (length < 65536) {
    frame += static_cast<char>((masked ? 0x80 : 0) | 126);
    frame += static_cast<char>(length >> 8);
    frame += static_cast<char>(length & 0xFF);
  } else {
    frame += static_cast<char>((masked ? 0x80 : 0) | 127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((length >> shift) & 0xFF);
  }
  if (masked)
    for (int i = 0; i < 4; ++i) frame += static_cast<char>(random());
  const std::size_t sent = std::min<std::size_t>(length, 8192);
  for (std::size_t i = 0; i < sent; ++i) frame += static_cast<char>(random());
  return frame;
}

TEST(QebWebEdge, MalformedRequestsAndFramesEndOnlyTheirOwnConnection) {
  const unsigned seed = static_cast<unsigned>(FromEnvironment("QEB_WEB_EDGE_SEED", 20261214));
  const int rounds = FromEnvironment("QEB_WEB_EDGE_ROUNDS", 1);
  std::mt19937 random(seed);
  SampleCourse course;
  ServerProcess server({course.Dir(), "--per-address", "64"});
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  const std::string goodRequests[] = {
      "GET / HTTP/1.1\r\nHost: " + host + "\r\nAccept: text/html\r\nConnection: keep-alive\r\n\r\n",
      "GET /xterm.css HTTP/1.1\r\nHost: " + host + "\r\n\r\nGET /qeb-web.js HTTP/1.1\r\nHost: " + host +
          "\r\n\r\n",
      "GET /session HTTP/1.1\r\nHost: " + host + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nOrigin: http://" +
          host + "\r\n\r\n",
  };
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < 300; ++i) {
      const std::string& good = goodRequests[random() % std::size(goodRequests)];
      RawRequest(server.Port(), Mutate(good, random));
    }
    for (int i = 0; i < 30; ++i) {
      BrowserTab tab(server.Port());
      ASSERT_TRUE(tab.Open()) << "seed " << seed;
      tab.WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s);
      for (int frames = 0; frames < 4 && !tab.Closed(); ++frames) {
        tab.SendRaw(Frame(random));
        tab.WaitUntil([](const VirtualScreen&) { return false; }, 30ms);
      }
    }
  }
  // The programs of the sessions whose connections went are gone.
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!server.Programs().empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(server.Programs().empty()) << "seed " << seed;
  EXPECT_EQ(HttpGet(server.Port(), "/").status, 200) << "seed " << seed;
  BrowserTab after(server.Port());
  EXPECT_TRUE(SignOnToSections(after, "edge", "after")) << "seed " << seed;
  EXPECT_EQ(server.Terminate(), 0);
}

}  // namespace
}  // namespace qeb::web::testing

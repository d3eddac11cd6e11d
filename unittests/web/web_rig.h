// What the tests of qeb-web drive: the server as a process of its own on a
// fresh copy of the sample course, a scripted browser tab (a WebSocket
// client that keeps a virtual screen), and the same program on a pseudo-
// terminal of the test's own, as a console would run it.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "virtual_screen.h"

namespace qeb::web::testing {

using namespace std::chrono_literals;

// A compiled sample course in a fresh directory, removed at the end.
class SampleCourse {
 public:
  SampleCourse();
  const std::string& Dir() const { return dir_; }
  const support::ScratchDir& Scratch() const { return scratch_; }

 private:
  support::ScratchDir scratch_;
  std::string dir_;
};

// The built tools and programs.
std::string BuiltProgram(const std::string& name);  // "qeb", "web/qeb-web", "tools/qeb-dump"

// Runs a command to its end; its exit status and what it wrote to stdout
// and stderr together.
struct CommandResult {
  int status = -1;
  std::string output;
};
CommandResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});

class ServerProcess {
 public:
  // Starts qeb-web with args (--port 0 and --allow-root are added) and waits
  // until it says where it serves. What it writes to stderr is kept (Log).
  // descriptors: its descriptor limit, soft and hard, when not 0.
  explicit ServerProcess(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
                         long descriptors = 0);
  ~ServerProcess();
  unsigned short Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  // SIGTERM; the exit status, or -1 when it did not end in time.
  int Terminate(std::chrono::milliseconds limit = 15s);
  // The programs qeb-web is running now (its children).
  std::vector<pid_t> Programs() const;
  // What qeb-web has written to stderr so far.
  std::string Log() const;
  // The processor time qeb-web has used so far.
  std::chrono::milliseconds CpuTime() const;

 private:
  pid_t pid_ = -1;
  unsigned short port_ = 0;
  support::ScratchDir logDir_;
};

// The result of one HTTP request.
struct HttpAnswer {
  int status = 0;
  std::string body;
};
// Host is 127.0.0.1:port unless given; from: the local address to send
// from ("" for any).
HttpAnswer HttpGet(unsigned short port, const std::string& target, const std::string& host = "",
                   const std::string& from = "");
// Sends raw bytes as a request and returns what came back until the server closed.
std::string RawRequest(unsigned short port, const std::string& bytes);

// Anything the student's keys go to and the screen comes from.
class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual void Send(const std::string& keys) = 0;
  // Takes in what arrives until done says so; false at the limit, or when
  // the other side has ended.
  virtual bool WaitUntil(const std::function<bool(const VirtualScreen&)>& done,
                         std::chrono::milliseconds limit = 20s) = 0;
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit = 20s) {
    return WaitUntil([&](const VirtualScreen& s) { return s.Shows(text); }, limit);
  }
  const VirtualScreen& Screen() const { return screen_; }

 protected:
  VirtualScreen screen_;
};

// How a tab asks for its session, where it differs from a page's own.
struct TabRequest {
  std::optional<std::string> origin;  // else http:// and the host
  std::string host;                   // else 127.0.0.1:port
  std::string from;                   // the local address to connect from
  std::vector<std::pair<std::string, std::string>> headers;
};

class BrowserTab : public Terminal {
 public:
  // Opens a session; Origin is the page's own unless given.
  explicit BrowserTab(unsigned short port, std::optional<std::string> origin = std::nullopt);
  BrowserTab(unsigned short port, const TabRequest& request);
  ~BrowserTab() override;
  // Whether the upgrade was accepted.
  bool Open() const { return open_; }
  void Send(const std::string& keys) override;
  void SendBinary(const std::string& bytes);
  // Bytes straight onto the connection, past the WebSocket's framing.
  void SendRaw(const std::string& bytes);
  bool WaitUntil(const std::function<bool(const VirtualScreen&)>& done,
                 std::chrono::milliseconds limit = 20s) override;
  // Sends keys and waits for the next message: the time it took.
  std::optional<std::chrono::nanoseconds> KeyToScreen(const std::string& keys,
                                                      std::chrono::milliseconds limit = 5s);
  // Waits until the server ends the session; its close reason.
  std::optional<std::string> WaitForClose(std::chrono::milliseconds limit = 20s);
  // Drops the connection with a TCP reset, as a crashed browser or a lost
  // network would.
  void Reset();
  bool Closed() const { return closed_; }
  // Messages and bytes received so far.
  long Messages() const { return messages_; }
  long BytesReceived() const { return bytes_; }
  const std::string& HandshakeError() const { return handshakeError_; }
  // The notices the server sent the page (text messages), in order.
  const std::vector<std::string>& Notices() const { return notices_; }

 private:
  void ReadNext();
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> socket_;
  boost::beast::flat_buffer buffer_;
  bool open_ = false;
  bool closed_ = false;
  bool reading_ = false;
  long messages_ = 0;
  long bytes_ = 0;
  std::string handshakeError_;
  std::vector<std::string> notices_;
};

// The program on a pseudo-terminal of 80 x 25 with qeb-web's environment,
// started through the data directory's link, as on a console.
class ConsoleProgram : public Terminal {
 public:
  explicit ConsoleProgram(const std::string& dataDir);
  ~ConsoleProgram() override;
  void Send(const std::string& keys) override;
  bool WaitUntil(const std::function<bool(const VirtualScreen&)>& done,
                 std::chrono::milliseconds limit = 20s) override;

 private:
  pid_t pid_ = -1;
  int master_ = -1;
};

// A student at the keyboard: signs on (adding the name when it is new),
// opens the first test's section menu; takes the section chosen there to
// its result; back to the section menu. Each says false when a screen it
// waits for does not come.
bool SignOnToSections(Terminal& t, const std::string& first, const std::string& last);
bool TakeTest(Terminal& t);
bool BackToSections(Terminal& t);
// Answers some questions of a test, leaving it unfinished.
bool AnswerSome(Terminal& t, int questions);

// Whether done() holds within the limit, asked every 20 ms.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace qeb::web::testing

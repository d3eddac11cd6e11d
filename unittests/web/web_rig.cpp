/*
 * Starts and drives the processes the web tests talk to. RunCommand and SampleCourse run a tool to
 * its end and collect its output; ServerProcess starts qeb-web on a port the system picks, reads
 * the port from its first line, and looks into /proc for its children and processor time.
 * BrowserTab and ConsoleProgram each feed a VirtualScreen, one from a WebSocket and one from a
 * pseudo-terminal, and the scripted walks at the end take any Terminal. Every wait polls in short
 * steps up to a deadline, and false means the screen never showed what was looked for.
 */
#include "web_rig.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "program_setup.h"

namespace qeb::web::testing {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::asio::ip::tcp;
using boost::system::error_code;

namespace {

// The pointers point into the strings, which must outlive the call using them and stay unchanged;
// the trailing null ends the list as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::vector<std::string> CurrentEnvironmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Bytes ready on fd within limit, appended to out; false at the end of it.
bool ReadSome(int fd, std::string& out, int limitMs) {
  // A poll that times out or fails counts as nothing yet and returns true; only a read of 0 bytes
  // or an error is the end.
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, limitMs) <= 0) return true;
  char buffer[4096];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got <= 0) return false;
  out.append(buffer, static_cast<std::size_t>(got));
  return true;
}

}  // namespace

std::string BuiltProgram(const std::string& name) {
  return std::string(QEB_BINARY_DIR) + "/" + name;
}

// qeb-make builds the course from the sample sources into the folder "course" of this object's own
// scratch directory; a failure throws with the tool's output.
SampleCourse::SampleCourse() : dir_(scratch_.PathOf("course")) {
  const CommandResult made = RunCommand(
      {BuiltProgram("tools/qeb-make"), "-q", std::string(QEB_SOURCE_DIR) + "/sample/course", dir_});
  if (made.status != 0) throw std::runtime_error("qeb-make failed: " + made.output);
}

CommandResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
  int pipeFds[2];
  // O_CLOEXEC keeps the pipe's ends out of the program after exec; the copies dup2 makes on 1 and
  // 2 do not carry the flag, so those stay open.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  std::vector<std::string> args = argv;
  std::vector<std::string> env = CurrentEnvironmentWith(extraEnv);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::execve(args[0].c_str(), Pointers(args).data(), Pointers(env).data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  CommandResult result;
  // Ends only when every write end is closed, which is why the parent's own copy was closed above;
  // output of both streams arrives mixed, in the order written.
  while (ReadSome(pipeFds[0], result.output, 1000)) {
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

ServerProcess::ServerProcess(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                             long descriptors) {
  const std::string logPath = logDir_.PathOf("stderr");
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  // Port 0 lets the system pick a free port, which qeb-web reports; the caller's arguments follow
  // the fixed ones.
  std::vector<std::string> argv = {BuiltProgram("web/qeb-web"), "--port", "0", "--allow-root"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = CurrentEnvironmentWith(extraEnv);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(pipeFds[1], 1);
    // Standard output goes to the pipe, read below for the start line, and standard error to a log
    // file that Log reads back.
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (log >= 0) ::dup2(log, 2);
    // A positive count sets both the soft and the hard limit on descriptors for qeb-web alone; the
    // test process keeps its own.
    if (descriptors > 0) {
      const rlimit limit{static_cast<rlim_t>(descriptors), static_cast<rlim_t>(descriptors)};
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    ::execve(argv[0].c_str(), Pointers(argv).data(), Pointers(env).data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string said;
  const auto until = std::chrono::steady_clock::now() + 30s;
  // Waits up to 30 s for one whole line, and stops early if qeb-web closes its output first.
  while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until)
    if (!ReadSome(pipeFds[0], said, 200)) break;
  ::close(pipeFds[0]);
  const std::size_t colon = said.rfind(':');
  if (said.find("serving") == std::string::npos || colon == std::string::npos)
    throw std::runtime_error("qeb-web did not start: " + said + Log());
  port_ = static_cast<unsigned short>(std::stoi(said.substr(colon + 1)));
}

ServerProcess::~ServerProcess() {
  // If qeb-web does not end on SIGTERM within Terminate's limit, it is killed and reaped so no
  // process outlives the test.
  if (pid_ > 0 && Terminate() < 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

// Returns the exit status, 128 plus the signal when a signal ended it, or -1 when there is no
// process or the limit passes; a reaped process leaves pid_ at -1, so later calls and the
// destructor do nothing.
int ServerProcess::Terminate(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= until) return -1;
    std::this_thread::sleep_for(20ms);
  }
}

// Only direct children count: each numbered entry of /proc is read for its parent and kept when
// that is qeb-web.
std::vector<pid_t> ServerProcess::Programs() const {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::FILE* stat = std::fopen((entry.path() / "stat").c_str(), "r");
    if (stat == nullptr) continue;
    int pid = 0, parent = 0;
    char state = 0;
    char command[256] = {};
    if (std::fscanf(stat, "%d (%255[^)]) %c %d", &pid, command, &state, &parent) == 4 && parent == pid_)
      children.push_back(pid);
    std::fclose(stat);
  }
  return children;
}

std::string ServerProcess::Log() const {
  if (!std::filesystem::exists(logDir_.PathOf("stderr"))) return {};
  return logDir_.ReadFile("stderr");
}

std::chrono::milliseconds ServerProcess::CpuTime() const {
  // A process already gone reads as 0 ms.
  std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid_) + "/stat").c_str(), "r");
  if (stat == nullptr) return 0ms;
  char text[2048] = {};
  const std::size_t got = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  // Fields 14 and 15, user and system time in clock ticks, after the command's ")".
  const char* after = std::strrchr(text, ')');
  // The last ")" is taken because the command itself may hold spaces or parentheses.
  if (got == 0 || after == nullptr) return 0ms;
  long long user = 0, system = 0;
  // after + 2 skips the ")" and its space; fields 3 to 13 are skipped, so the two read are 14 and
  // 15.
  if (std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &user, &system) != 2)
    return 0ms;
  // Clock ticks to milliseconds: 250 ticks at 100 ticks a second give 2500 ms.
  return std::chrono::milliseconds((user + system) * 1000 / ::sysconf(_SC_CLK_TCK));
}

namespace {

// A connected socket, from the local address from when it is given.
void ConnectFrom(tcp::socket& socket, unsigned short port, const std::string& from) {
  socket.open(tcp::v4());
  if (!from.empty()) socket.bind(tcp::endpoint(boost::asio::ip::make_address(from), 0));
  socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
}

}  // namespace

HttpAnswer HttpGet(unsigned short port, const std::string& target, const std::string& host,
                   const std::string& from) {
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  // One 10 s limit covers the connect, the write and the read; the calls throw on any error, a
  // timeout included.
  stream.expires_after(10s);
  ConnectFrom(stream.socket(), port, from);
  beast::http::request<beast::http::empty_body> request(beast::http::verb::get, target, 11);
  request.set(beast::http::field::host, host.empty() ? "127.0.0.1:" + std::to_string(port) : host);
  beast::http::write(stream, request);
  beast::flat_buffer buffer;
  beast::http::response<beast::http::string_body> response;
  beast::http::read(stream, buffer, response);
  return {static_cast<int>(response.result_int()), response.body()};
}

std::string RawRequest(unsigned short port, const std::string& bytes) {
  boost::asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
  // The server may answer and close before it has read everything.
  error_code error;
  boost::asio::write(socket, boost::asio::buffer(bytes), error);
  // Closing the sending half tells the server the request is complete; reading then goes on until
  // the server closes or fails, and whatever came is returned.
  socket.shutdown(tcp::socket::shutdown_send, error);
  std::string answer;
  char buffer[4096];
  for (;;) {
    const std::size_t got = socket.read_some(boost::asio::buffer(buffer), error);
    if (error) break;
    answer.append(buffer, got);
  }
  return answer;
}

BrowserTab::BrowserTab(unsigned short port, std::optional<std::string> origin)
    : BrowserTab(port, TabRequest{std::move(origin), "", "", {}}) {}

BrowserTab::BrowserTab(unsigned short port, const TabRequest& asked) : socket_(io_) {
  const std::string host = asked.host.empty() ? "127.0.0.1:" + std::to_string(port) : asked.host;
  // The 10 s covers connect and handshake only; once cleared, later reads wait as long as
  // WaitUntil lets io_ run.
  beast::get_lowest_layer(socket_).expires_after(10s);
  ConnectFrom(beast::get_lowest_layer(socket_).socket(), port, asked.from);
  const std::string pageOrigin = asked.origin.value_or("http://" + host);
  const auto headers = asked.headers;
  socket_.set_option(
      websocket::stream_base::decorator([pageOrigin, headers](websocket::request_type& request) {
        request.set(beast::http::field::origin, pageOrigin);
        // insert adds a field beside any of the same name rather than replacing it, so a row can
        // send a header twice.
        for (const auto& [name, value] : headers) request.insert(name, value);
      }));
  websocket::response_type response;
  error_code error;
  socket_.handshake(response, host, "/session", error);
  beast::get_lowest_layer(socket_).expires_never();
  if (error) {
    // A refused upgrade reads as "declined"; open_ stays false, so ReadNext never starts a read.
    handshakeError_ = error == websocket::error::upgrade_declined ? "declined" : error.message();
    return;
  }
  open_ = true;
}

BrowserTab::~BrowserTab() {
  error_code ignored;
  beast::get_lowest_layer(socket_).socket().close(ignored);
}

void BrowserTab::Send(const std::string& keys) {
  // The message kind is set before each write; write errors are dropped, and a dead connection
  // shows when the next read fails.
  socket_.text(true);
  error_code ignored;
  socket_.write(boost::asio::buffer(keys), ignored);
}

void BrowserTab::SendBinary(const std::string& bytes) {
  socket_.binary(true);
  error_code ignored;
  socket_.write(boost::asio::buffer(bytes), ignored);
}

void BrowserTab::SendRaw(const std::string& bytes) {
  error_code ignored;
  // Goes beneath the WebSocket layer, so the bytes go out unframed and unmasked, as hand-made
  // frames must.
  boost::asio::write(beast::get_lowest_layer(socket_).socket(), boost::asio::buffer(bytes), ignored);
}

void BrowserTab::ReadNext() {
  // At most one read is outstanding; each finished read starts the next, so messages are taken in
  // as long as io_ runs.
  if (reading_ || closed_ || !open_) return;
  reading_ = true;
  socket_.async_read(buffer_, [this](error_code error, std::size_t) {
    reading_ = false;
    if (error) {
      closed_ = true;
      return;
    }
    if (socket_.got_text())
      notices_.push_back(beast::buffers_to_string(buffer_.data()));
    else
      screen_.Feed(beast::buffers_to_string(buffer_.data()));
    ++messages_;
    bytes_ += static_cast<long>(buffer_.size());
    buffer_.consume(buffer_.size());
    ReadNext();
  });
}

// done is checked before each step, so a screen that already matches returns at once; a closed tab
// returns false unless done holds.
bool BrowserTab::WaitUntil(const std::function<bool(const VirtualScreen&)>& done,
                           std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done(screen_)) return true;
    if (closed_ || std::chrono::steady_clock::now() >= until) return false;
    ReadNext();
    // restart is needed because run_one_for leaves io_ stopped once it runs out of work.
    io_.restart();
    io_.run_one_for(20ms);
  }
}

// Times from sending the keys until the next whole message of either kind arrives; nullopt if the
// limit passes or the tab closes first.
std::optional<std::chrono::nanoseconds> BrowserTab::KeyToScreen(const std::string& keys,
                                                                std::chrono::milliseconds limit) {
  const long before = messages_;
  const auto start = std::chrono::steady_clock::now();
  Send(keys);
  while (messages_ == before && !closed_) {
    if (std::chrono::steady_clock::now() - start >= limit) return std::nullopt;
    ReadNext();
    io_.restart();
    io_.run_one_for(20ms);
  }
  if (messages_ == before) return std::nullopt;
  return std::chrono::steady_clock::now() - start;
}

std::optional<std::string> BrowserTab::WaitForClose(std::chrono::milliseconds limit) {
  WaitUntil([this](const VirtualScreen&) { return closed_; }, limit);
  if (!closed_) return std::nullopt;
  return std::string(socket_.reason().reason.c_str());
}

void BrowserTab::Reset() {
  auto& socket = beast::get_lowest_layer(socket_).socket();
  error_code ignored;
  // A zero linger makes close reset the connection at once instead of ending it in order.
  socket.set_option(boost::asio::socket_base::linger(true, 0), ignored);
  socket.close(ignored);
  closed_ = true;
}

ConsoleProgram::ConsoleProgram(const std::string& dataDir) {
  const std::string link = dataDir + "/QEB";
  std::error_code ignored;
  // The link QEB in the data directory leads to the built program; an error is ignored, so an
  // entry already there is left as it is.
  std::filesystem::create_symlink(BuiltProgram("qeb"), link, ignored);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  // The pseudo-terminal is 80 by 25, the size of the VirtualScreen that reads it.
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    std::vector<std::string> args = {link};
    std::vector<std::string> env = ProgramEnvironment(nullptr);  // as qeb-web gives it
    if (::chdir(dataDir.c_str()) != 0) ::_exit(127);
    ::execve(link.c_str(), Pointers(args).data(), Pointers(env).data());
    ::_exit(127);
  }
}

ConsoleProgram::~ConsoleProgram() {
  ::close(master_);
  ::kill(pid_, SIGHUP);
  ::waitpid(pid_, nullptr, 0);
}

void ConsoleProgram::Send(const std::string& keys) {
  if (::write(master_, keys.data(), keys.size()) < 0) return;
}

bool ConsoleProgram::WaitUntil(const std::function<bool(const VirtualScreen&)>& done,
                               std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done(screen_)) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::string got;
    if (!ReadSome(master_, got, 20)) return done(screen_);
    screen_.Feed(got);
  }
}

namespace {

// ESC and the key after it must not arrive as one escape sequence.
void PressEscapeThenReturn(Terminal& t) {
  t.Send("\x1b");
  std::this_thread::sleep_for(100ms);
  t.Send("\r");
}

std::string QuestionLine(const VirtualScreen& s) {
  const std::string text = s.Text();
  const std::size_t at = text.find("Question ");
  return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
}

}  // namespace

bool SignOnToSections(Terminal& t, const std::string& first, const std::string& last) {
  // Each step waits for the screen the last key led to before sending the next key; a false at any
  // step means the walk stopped there.
  if (!t.WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s)) return false;
  t.Send("\r");
  if (!t.WaitFor("Enter your FIRST name:")) return false;
  t.Send(first + "\r");
  if (!t.WaitFor("Enter your LAST name:")) return false;
  t.Send(last + "\r");
  if (!t.WaitUntil([](const VirtualScreen& s) {
        return s.Shows("Do you wish to add") || s.Shows("Please make a selection and press RETURN.");
      }))
    return false;
  if (t.Screen().Shows("Do you wish to add")) {
    // The answer field shows its default once it takes keys; keys typed
    // before that are dropped, as on a console.
    if (!t.WaitFor("? (Y/N) N")) return false;
    t.Send("y\r");
    if (!t.WaitFor("Please make a selection and press RETURN.")) return false;
  }
  t.Send("\r");
  if (!t.WaitFor("Take a Test: This will give a test for a selected section.")) return false;
  t.Send("\r");
  return t.WaitFor("Select the section for which you want to take a test.");
}

bool AnswerSome(Terminal& t, int questions) {
  for (int i = 0; i < questions; ++i) {
    if (!t.WaitFor("Choose an answer, Skip the question, or Cancel the test.")) return false;
    // The question line before the answer; a change in it is what shows the answer was taken.
    const std::string before = QuestionLine(t.Screen());
    if (before.empty() && !t.WaitUntil([](const VirtualScreen& s) { return !QuestionLine(s).empty(); }))
      return false;
    t.Send("a\r");
    if (!t.WaitUntil([&](const VirtualScreen& s) {
          return s.Shows("Percentage Score:") || (!QuestionLine(s).empty() && QuestionLine(s) != before);
        }))
      return false;
    if (t.Screen().Shows("Percentage Score:")) return true;
  }
  return true;
}

bool TakeTest(Terminal& t) {
  t.Send("\r");
  if (!t.WaitFor("Choose an answer, Skip the question, or Cancel the test.")) return false;
  for (int question = 0; question < 200; ++question) {
    if (!AnswerSome(t, 1)) return false;
    if (t.Screen().Shows("Percentage Score:")) return true;
  }
  return false;
}

bool BackToSections(Terminal& t) {
  PressEscapeThenReturn(t);
  // The section list with no score left on screen is what shows the result page was left.
  return t.WaitUntil([](const VirtualScreen& s) {
    return s.Shows("Select the section for which you want to take a test.") && !s.Shows("Percentage Score:");
  });
}

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace qeb::web::testing

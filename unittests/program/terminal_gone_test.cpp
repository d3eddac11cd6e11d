// The real program on a pseudo-terminal: when the terminal goes away
// without a hang-up signal (a window killed while the program does not own
// it as its controlling terminal), the program ends instead of asking for
// keys for ever; it holds the directory's presence lock while it runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "program/course_fixture.h"
#include "support/scratch_dir.h"

namespace qeb::program {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kProgram = std::string(QEB_BINARY_DIR) + "/qeb";

// Starts the program of dir/QEB in a session of its own (so that no
// terminal is its controlling one) with the given standard input, output
// and error; `master`, the test's end of the terminal, is not inherited.
pid_t StartProgram(const std::string& dir, int in, int out, int master) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(master);
    ::setsid();
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::setenv("TERM", "xterm", 1);
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    const std::string link = dir + "/QEB";
    ::execl(link.c_str(), link.c_str(), static_cast<char*>(nullptr));
    ::_exit(121);
  }
  return pid;
}

// Waits at most `limit` for the process to end; kills it when it does not.
// Yields the wait status, or nothing when it had to be killed.
std::optional<int> EndsWithin(pid_t pid, Clock::duration limit) {
  const auto deadline = Clock::now() + limit;
  int status = 0;
  while (Clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(20ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return std::nullopt;
}

// Reads what the program writes to the terminal until `text` shows or the
// time is up.
bool Shows(int master, const std::string& text, Clock::duration limit, std::string& seen) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline && seen.find(text) == std::string::npos) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return seen.find(text) != std::string::npos;
}

class TerminalGone : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteCourse(dir_, 1);
    std::filesystem::create_symlink(kProgram, dir_.PathOf("QEB"));
  }
  support::ScratchDir dir_;
};

TEST_F(TerminalGone, ClosedOtherEndWithoutASignalEndsTheProgram) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const pid_t pid = StartProgram(dir_.path(), slave, slave, master);
  ::close(slave);
  // Under the sanitizers a start takes a while; the startup's message
  // (this course has no prescription texts) shows that it waits for a key.
  std::string seen;
  ASSERT_TRUE(Shows(master, "Press any key", 60s, seen)) << seen;
  ::close(master);
  // Within a second on an idle machine; the limit only spares a loaded one.
  const auto status = EndsWithin(pid, 10s);
  ASSERT_TRUE(status.has_value()) << "the program kept reading a terminal that is gone";
  // It ends as a hang-up ends it.
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << *status;
}

TEST_F(TerminalGone, StandardInputAtItsEndEndsTheProgram) {
  // Keys come from a terminal of their own, the screen goes to another: the
  // program starts and draws, then its input ends (the end-of-file
  // character at the start of a line) while its screen is still there.
  int screenMaster = -1, screen = -1, keysMaster = -1, keys = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(::openpty(&screenMaster, &screen, nullptr, nullptr, &size), 0);
  ASSERT_EQ(::openpty(&keysMaster, &keys, nullptr, nullptr, &size), 0);
  const pid_t pid = StartProgram(dir_.path(), keys, screen, screenMaster);
  ::close(keys);
  ::close(screen);
  std::string seen;
  ASSERT_TRUE(Shows(screenMaster, "Press any key", 60s, seen)) << seen;
  termios modes{};
  ASSERT_EQ(::tcgetattr(keysMaster, &modes), 0);
  const char endOfInput = static_cast<char>(modes.c_cc[VEOF]);
  ASSERT_EQ(::write(keysMaster, &endOfInput, 1), 1);
  const auto status = EndsWithin(pid, 10s);
  ::close(keysMaster);
  ::close(screenMaster);
  ASSERT_TRUE(status.has_value()) << "the program kept reading an input at its end";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << *status;
}

}  // namespace
}  // namespace qeb::program

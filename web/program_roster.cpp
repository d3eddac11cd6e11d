/*
 * Starts each program under forkpty and keeps its pid in running_ until the SIGCHLD handler reaps
 * it. A null timer in running_ marks a program that has not been hung up; HangUp sends SIGHUP and
 * gives it a timer that sends SIGKILL after kHangUpGrace. The constructor starts the SIGCHLD wait,
 * which rearms itself after each reap until StopWatching cancels it. The destructor kills and
 * waits for whatever is still listed.
 */
#include "program_roster.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace qeb::web {

namespace {

// In the child, before exec: nothing of qeb-web's is passed on (its
// sockets, other sessions' terminals, its signal settings).
[[noreturn]] void BecomeProgram(const std::string& program, const std::string& name,
                                const std::string& directory, const std::vector<std::string>& environment) {
  ::close_range(3, ~0U, 0);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Signals that qeb-web ignores would stay ignored across execve, so each one is set back to its
  // default.
  for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
  // A folder that cannot be entered ends the child with 127, like a failed exec, but without a
  // message.
  if (::chdir(directory.c_str()) != 0) ::_exit(127);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  // argv[0] is name, not program's path, and there are no other arguments.
  char* argv[] = {const_cast<char*>(name.c_str()), nullptr};
  ::execve(program.c_str(), argv, envp.data());
  // Standard error is the tab's terminal: the page and qeb-web's log show it.
  const std::string why = "qeb-web: cannot start " + program + ": " + std::strerror(errno) + "\r\n";
  // The result of write is checked only to keep the compiler quiet: the child exits with 127
  // either way.
  if (::write(STDERR_FILENO, why.data(), why.size()) < 0) ::_exit(127);
  ::_exit(127);
}

}  // namespace

ProgramRoster::ProgramRoster(boost::asio::io_context& io) : io_(io), childSignal_(io, SIGCHLD) {
  WatchChildren();
}

ProgramRoster::~ProgramRoster() {
  KillAll();
  // After the SIGKILLs, waitpid blocks on each listed pid so that none of them is left unreaped.
  for (auto& [pid, timer] : running_) ::waitpid(pid, nullptr, 0);
}

std::optional<StartedProgram> ProgramRoster::Start(const std::string& program, const std::string& name,
                                                   const std::string& directory,
                                                   const std::vector<std::string>& environment) {
  winsize size{};
  size.ws_row = kScreenRows;
  size.ws_col = kScreenColumns;
  int master = -1;
  // In the child, forkpty makes the new terminal's slave side standard input, output and error and
  // its controlling terminal; the parent gets the master side.
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return std::nullopt;
  if (pid == 0) BecomeProgram(program, name, directory, environment);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  // The null timer marks a program that has not yet been hung up.
  running_.emplace(pid, nullptr);
  return StartedProgram{pid, master};
}

void ProgramRoster::HangUp(pid_t pid) {
  const auto found = running_.find(pid);
  // A pid that is not listed (already reaped), or one that already has a timer, is left alone, so
  // each program gets one SIGHUP and one timer.
  if (found == running_.end() || found->second) return;
  ::kill(pid, SIGHUP);
  found->second = std::make_unique<boost::asio::steady_timer>(io_, kHangUpGrace);
  found->second->async_wait([this, pid](const boost::system::error_code& error) {
    // When Reap erases the entry, its timer is destroyed and this runs with an error; otherwise
    // the program is still listed after 3 s and is killed.
    if (!error && running_.count(pid)) ::kill(pid, SIGKILL);
  });
}

void ProgramRoster::KillAll() {
  for (const auto& [pid, timer] : running_) ::kill(pid, SIGKILL);
}

void ProgramRoster::StopWatching() {
  boost::system::error_code ignored;
  childSignal_.cancel(ignored);
}

void ProgramRoster::WatchChildren() {
  childSignal_.async_wait([this](const boost::system::error_code& error, int) {
    if (error) return;
    Reap();
    WatchChildren();
  });
}

void ProgramRoster::Reap() {
  for (;;) {
    // One SIGCHLD may stand for several ended children, so the loop reaps until none is ready (0)
    // or none is left (-1).
    const pid_t pid = ::waitpid(-1, nullptr, WNOHANG);
    if (pid <= 0) return;
    running_.erase(pid);  // its timer, if any, is cancelled with it
  }
}

}  // namespace qeb::web

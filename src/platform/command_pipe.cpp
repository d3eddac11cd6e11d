#include "platform/command_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/io_error.h"

extern char** environ;

namespace qeb::platform {

namespace {

// The exit statuses by which the shell says it could not run a command.
constexpr int kShellNotExecutable = 126;
constexpr int kShellNotFound = 127;

int Collected(int status) {
  if (!WIFEXITED(status)) return kDeviceWriteFault;
  switch (WEXITSTATUS(status)) {
    case 0: return kIoOk;
    case kShellNotFound: return kFileNotFound;
    case kShellNotExecutable: return kAccessDenied;
    default: return kDeviceWriteFault;
  }
}

// Waits for pid without blocking for more than waitMs; true once collected.
bool Reaped(pid_t pid, int waitMs, int& status) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return true;  // not ours to wait for any more
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

// The program's environment with the job's title in place of any title
// that was there.
std::vector<std::string> CommandEnvironment(std::string_view title) {
  const std::string name = std::string(kPrintTitleVariable) + "=";
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::strncmp(*entry, name.c_str(), name.size()) != 0) entries.emplace_back(*entry);
  entries.push_back(name + std::string(title));
  return entries;
}

}  // namespace

int StartCommand(const char* command, std::string_view title, int& writeEnd, pid_t& pid) {
  writeEnd = -1;
  pid = -1;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return kTooManyOpenFiles;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The command starts with the signals as a command from the shell has
  // them, whatever this program blocks or ignores.
  sigset_t none;
  sigset_t defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char shell[] = "/bin/sh";
  char dashC[] = "-c";
  char* argv[] = {shell, dashC, const_cast<char*>(command), nullptr};
  std::vector<std::string> environment = CommandEnvironment(title);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const int e = ::posix_spawn(&pid, shell, &actions, &attributes, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[0]);
  if (e != 0) {
    ::close(ends[1]);
    pid = -1;
    return e == ENOENT ? kFileNotFound : kAccessDenied;
  }
  // Written like a device: a command that takes no data for a while fails
  // the write instead of hanging the program.
  ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  writeEnd = ends[1];
  return kIoOk;
}

int FinishCommand(pid_t pid, int waitMs) {
  int status = 0;
  if (Reaped(pid, waitMs, status)) return Collected(status);
  // A command that does not end is stopped, politely first.
  ::kill(pid, SIGTERM);
  if (!Reaped(pid, 500, status)) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return kDeviceWriteFault;
}

}  // namespace qeb::platform

// The programs that qeb-web started, one per session, each under a pseudo-
// terminal of its own. A program that is hung up gets SIGHUP and, if it has
// not ended a few seconds later, SIGKILL; every one that ends is reaped.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qeb::web {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
// How long a hung-up program may take to end before it is killed.
inline constexpr std::chrono::seconds kHangUpGrace{3};

struct StartedProgram {
  pid_t pid = -1;
  int terminal = -1;  // the pseudo-terminal's master side
};

class ProgramRoster {
 public:
  explicit ProgramRoster(boost::asio::io_context& io);
  ~ProgramRoster();
  ProgramRoster(const ProgramRoster&) = delete;
  ProgramRoster& operator=(const ProgramRoster&) = delete;

  // Starts the file program, with name as its argv[0] (by which it finds
  // its data), in directory with exactly environment as its environment, on
  // a new pseudo-terminal of 80 x 25; none when the system refuses. A
  // program that cannot be executed says why on its terminal and exits 127.
  std::optional<StartedProgram> Start(const std::string& program, const std::string& name,
                                      const std::string& directory,
                                      const std::vector<std::string>& environment);
  // Ends the program: SIGHUP now, SIGKILL after the grace time.
  void HangUp(pid_t pid);
  // SIGKILL to every program still there.
  void KillAll();
  int Running() const { return static_cast<int>(running_.size()); }
  // No more waiting for children: the roster lets the I/O loop end.
  void StopWatching();

 private:
  void WatchChildren();
  void Reap();

  boost::asio::io_context& io_;
  boost::asio::signal_set childSignal_;
  std::map<pid_t, std::unique_ptr<boost::asio::steady_timer>> running_;
};

}  // namespace qeb::web

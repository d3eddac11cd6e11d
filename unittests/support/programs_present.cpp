/*
 * Forks count child processes that each declare their presence in dataDir through a DirectoryLock
 * and then wait. Two pipes keep the order: each child writes one byte to ready_ once it is
 * present, and the constructor reads one byte per child before it returns. End writes one byte per
 * child to done_, which lets each child's read return so that it exits, and then reaps them all
 * with waitpid.
 */
#include "support/programs_present.h"

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/file_system.h"
#include "storage/directory_lock.h"

namespace qeb::support {

ProgramsPresent::ProgramsPresent(const std::string& dataDir, int count) {
  if (::pipe(ready_) != 0 || ::pipe(done_) != 0) throw std::runtime_error("no pipe for the programs");
  for (int n = 0; n < count; ++n) {
    const pid_t program = ::fork();
    if (program < 0) {
      End();
      throw std::runtime_error("no process for a program");
    }
    if (program == 0) {
      // The program ends once the test lets it go, or the test is gone.
      ::close(done_[1]);
      platform::FileSystem files(dataDir);
      storage::DirectoryLock lock(files);
      lock.DeclarePresence();
      char c = 'r';
      // Exit status 1 when either pipe step fails, 0 once the release byte arrives.
      if (::write(ready_[1], &c, 1) != 1 || ::read(done_[0], &c, 1) != 1) ::_exit(1);
      ::_exit(0);
    }
    processes_.push_back(program);
  }
  char c = 0;
  // Bytes are counted rather than children: after processes_.size() bytes, every child has
  // reported.
  for (std::size_t n = 0; n < processes_.size(); ++n) {
    if (::read(ready_[0], &c, 1) != 1) {
      // End releases and reaps the children already forked, so that none is left waiting after the
      // throw.
      End();
      throw std::runtime_error("a program never became present");
    }
  }
}

std::vector<int> ProgramsPresent::End() {
  // Set first, so the destructor does not run End a second time.
  ended_ = true;
  const char c = 'd';
  // One byte per child, since each child reads exactly one.
  for (std::size_t n = 0; n < processes_.size(); ++n)
    if (::write(done_[1], &c, 1) != 1) break;
  std::vector<int> statuses;
  for (const pid_t program : processes_) {
    int status = -1;
    ::waitpid(program, &status, 0);
    statuses.push_back(status);
  }
  for (int fd : {ready_[0], ready_[1], done_[0], done_[1]})
    if (fd >= 0) ::close(fd);
  return statuses;
}

// Children are released and reaped even when a test never called End.
ProgramsPresent::~ProgramsPresent() {
  if (!ended_) End();
}

}  // namespace qeb::support

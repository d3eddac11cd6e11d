// Programs in processes of their own that use a data directory: each
// declares its presence there, as a running program does, and stays until
// End. For the tools that name every program using a directory.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qeb::support {

class ProgramsPresent {
 public:
  // Returns once every one of count programs is present in dataDir.
  ProgramsPresent(const std::string& dataDir, int count);
  ~ProgramsPresent();
  ProgramsPresent(const ProgramsPresent&) = delete;
  ProgramsPresent& operator=(const ProgramsPresent&) = delete;

  const std::vector<pid_t>& Processes() const { return processes_; }
  // Lets them end and waits for them: the wait status of each, in the
  // order of Processes().
  std::vector<int> End();

 private:
  std::vector<pid_t> processes_;
  int ready_[2] = {-1, -1};
  int done_[2] = {-1, -1};
  bool ended_ = false;
};

}  // namespace qeb::support

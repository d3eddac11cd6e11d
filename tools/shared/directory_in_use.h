// Why a tool that changes a data directory may not now: programs use it.
// A caller shows how many and which, and offers to try again; the tools
// say it in one sentence.
#pragma once

#include <string>
#include <vector>

namespace qeb::course {

// A program that uses the directory, as the system names it.
struct ProgramInUse {
  long process = 0;
  std::string name;  // the process's name ("QEB" for a program started through its link), or ""
  // Where it runs: "on /dev/pts/3", "in a browser tab of qeb-web (process
  // 4700)", "started by bash, process 4700"; "" when the system cannot say.
  std::string place = {};
};

struct DirectoryInUse {
  // The programs the system can name; others may use the directory too
  // (programs whose process it cannot name, on other machines of a shared
  // file system), so at least one program uses it even when this is empty.
  std::vector<ProgramInUse> named;
  // The tools' sentence, e.g. "the data directory is in use by 2 running
  // qeb programs: process 4711 (QEB) on /dev/pts/3, process 4712 (qeb) in a
  // browser tab of qeb-web (process 4700) (programs on other machines
  // sharing the directory are not counted); end every program that uses it
  // and run qeb-make again (nothing was changed)".
  std::string message;
};

// The programs as the tools list them: "process 4711 (QEB) on /dev/pts/3,
// process 4712 (qeb) in a browser tab of qeb-web (process 4700)".
std::string ProgramList(const std::vector<ProgramInUse>& programs);

}  // namespace qeb::course

// The program's entry point: the command line, the debug log, the program's
// own directory, the welcome screen, the data files opened in their order,
// and the main loop over students.
#pragma once

#include <string>

#include "platform/machine.h"
#include "program/program.h"

namespace qeb {

// How a run ended: the exit code, and the I/O error report line when an
// unexpected file error ended it (empty otherwise).
struct RunOutcome {
  int exitCode = 0;
  std::string report;
};

// One whole run on the machine, from the command line to the exit code.
RunOutcome RunProgram(platform::Machine& machine);

// The startup, the main loop and the end of the run; never returns (every
// end unwinds as platform::ProgramExit or platform::IoError).
[[noreturn]] void MainProgram(Qeb& q);

}  // namespace qeb

// The program's entry point: the command line, the debug log, the program's
// own directory, the welcome screen, the data files opened in their order,
// and the main loop over students.
#pragma once

#include <string>
#include <vector>

#include "platform/machine.h"
#include "program/program.h"

namespace qeb {

// How a run ended: the exit code, and the report line when an unexpected
// file error or a fault of the program ended it (empty otherwise).
struct RunOutcome {
  int exitCode = 0;
  std::string report;
  // Below a report of a missing file: where the data were looked for, and
  // how the program finds them (empty otherwise).
  std::vector<std::string> hints;
};

// The exit code of a run ended by a fault of the program itself.
inline constexpr int kInternalError = 255;

// One whole run on the machine, from the command line to the exit code.
// Every std::exception ends in the outcome; a platform::TerminalSignal or
// ScriptExhausted passes through.
RunOutcome RunProgram(platform::Machine& machine);

// The startup, the main loop and the end of the run; never returns (every
// end unwinds as platform::ProgramExit or platform::IoError).
[[noreturn]] void MainProgram(Qeb& q);

}  // namespace qeb

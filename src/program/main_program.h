// The program's entry point: the command line, the debug log, the program's
// own directory, the welcome screen, the data files opened in their order,
// and the main loop over students.
#pragma once

#include <optional>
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

// The end of a run that cannot begin because the directory the program
// would take its data from holds no course (the program was started by
// its installed name rather than through a QEB link in a data directory):
// where it looked and how to start it. None when there is a course, or when
// the command line is refused (which the run answers itself). Looks only;
// nothing is drawn or created, so a caller may ask before it takes over
// the terminal.
std::optional<RunOutcome> NoCourseOutcome(const platform::FileSystem& files, const std::string& programPath,
                                          const std::vector<std::string>& params);

// The end of a run in a class's directory that lacks a file the program
// would make on first use (one compiled by an older qeb-make), where this
// account may not make names: the missing file and the one command that
// completes the directory. None where every such file is there, or where
// the account may make it (the program then makes it on first use).
// Looks only, like NoCourseOutcome.
std::optional<RunOutcome> IncompleteDirectoryOutcome(const platform::FileSystem& files,
                                                     const std::string& programPath,
                                                     const std::vector<std::string>& params);

// The report and its hints as lines for the terminal once the screen is
// gone: each begins "qeb: ", and one longer than a terminal's 80 columns
// is broken between words, its rest indented.
std::vector<std::string> ReportLines(const RunOutcome& outcome);

// One whole run on the machine, from the command line to the exit code.
// Every std::exception ends in the outcome; a platform::TerminalSignal or
// ScriptExhausted passes through.
RunOutcome RunProgram(platform::Machine& machine);

// The startup, the main loop and the end of the run; never returns (every
// end unwinds as platform::ProgramExit or platform::IoError).
[[noreturn]] void MainProgram(Qeb& q);

}  // namespace qeb

// A command that takes a printout on its standard input: the user's print
// command (lp, a PDF queue, ...), run by the shell, since the command line
// is the user's own (QEB_PRINTER). Its output and error output are thrown
// away so that they never draw over the program's screen.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace qeb::platform {

// The job's title reaches the command in this environment variable (never
// in the command's text, which is the user's own), so that a command like
// lp -t "$QEB_PRINT_TITLE" names each job.
inline constexpr const char* kPrintTitleVariable = "QEB_PRINT_TITLE";

// Starts /bin/sh -c command with a pipe to its standard input and the
// program's environment, with title (UTF-8) as kPrintTitleVariable. writeEnd
// is the pipe's end for the program (close-on-exec, non-blocking). Returns
// 0, or an I/O error number when the shell cannot be started.
int StartCommand(const char* command, std::string_view title, int& writeEnd, pid_t& pid);

// After the pipe has been closed: waits up to waitMs for the command to
// end, stops it when it does not, and collects it, so that no process is
// left behind. Returns 0 when it ended with success, kFileNotFound or
// kAccessDenied when the shell could not run the command (not found, not
// executable), kDeviceWriteFault for any other failure or a command that
// had to be stopped.
int FinishCommand(pid_t pid, int waitMs);

}  // namespace qeb::platform

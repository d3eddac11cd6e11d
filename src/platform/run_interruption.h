// Ends of a run that come from outside the program: the terminal received a
// signal, or a test's key script ran out. They are not std::exceptions, so
// that the program's last-resort report lets them through to whoever
// started the run.
#pragma once

namespace qeb::platform {

// SIGINT, SIGTERM or SIGHUP arrived; the terminal's key read unwinds with it.
struct TerminalSignal {
  int number = 0;
};

// The program waited for a key that the script does not have.
struct ScriptExhausted {};

// The signal handler: only records the signal (async-signal-safe).
void RecordSignal(int signal);
// Throws TerminalSignal once for a recorded signal; does nothing otherwise.
void ThrowIfSignalled();

}  // namespace qeb::platform

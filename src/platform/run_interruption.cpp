#include "platform/run_interruption.h"

#include <csignal>

namespace qeb::platform {

namespace {
// A handler may touch nothing but a volatile sig_atomic_t.
volatile std::sig_atomic_t& CaughtSignal() {
  static volatile std::sig_atomic_t caught = 0;
  return caught;
}
}  // namespace

void RecordSignal(int signal) {
  CaughtSignal() = signal;
}

void ThrowIfSignalled() {
  const int signal = CaughtSignal();
  if (signal == 0) return;
  CaughtSignal() = 0;
  throw TerminalSignal{signal};
}

}  // namespace qeb::platform

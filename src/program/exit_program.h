// The one way out of a normal run: the closing text, the start directory
// made current again, the exit colours, and exit code 0.
#pragma once

namespace qeb {
struct Qeb;

// Never returns: ends the run by throwing platform::ProgramExit{0}.
[[noreturn]] void ExitProgram(Qeb& q);

}  // namespace qeb

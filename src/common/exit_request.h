// How a routine below the program asks for the end of the run: a " Quit "
// item, or a file the run cannot go on without. It unwinds to the program,
// which shows the closing text and ends with exit code 0.
#pragma once

namespace qeb::common {

struct ExitRequest {};

}  // namespace qeb::common

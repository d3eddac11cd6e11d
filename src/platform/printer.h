// The printer device "LPT1": a file or device of that name (found without
// regard to case) in the current directory, opened for writing at its end.
// A plain file gives a print spool; a link to a device or a FIFO feeding a
// print command gives paper. When there is none, or it cannot be opened,
// the open fails and the caller says "Printer is not ready.".
#pragma once

#include "platform/text_file.h"

namespace qeb::platform {

inline constexpr const char* kPrinterName = "LPT1";

// Binds out to the printer and opens it; returns 0 or an I/O error number.
int OpenPrinter(FileSystem& fs, TextFile& out);

}  // namespace qeb::platform

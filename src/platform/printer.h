// The printer. With a print command (FileSystem::PrintCommand, from the
// user's QEB_PRINTER) every printout is one job of that command: it is
// started for the printout and reads it on its standard input, in UTF-8.
// Without one, the printer is "LPT1": a file or device of that name (found
// without regard to case) in the current directory, opened for writing at
// its end, taking the code page's bytes as they are. A plain file gives a
// print spool; a link to a device or a FIFO feeding a print command gives
// paper. When there is none, or it cannot be opened or started, the open
// fails and the caller says "Printer is not ready.".
#pragma once

#include <string_view>

#include "platform/file_system.h"
#include "platform/text_file.h"

namespace qeb::platform {

inline constexpr const char* kPrinterName = "LPT1";

// What a failed close of the printer means.
enum class PrinterEnd { kPrinted, kFailed, kNeverStarted };

class Printer {
 public:
  // Opens the printer for one printout; returns 0 or an I/O error number.
  // A print command's job carries the title (code page 437) in its
  // environment; a file or device gets the printout alone.
  int Open(FileSystem& fs, std::string_view title = {});
  // Code page 437 text, without and with its CR LF; 0 or an error number.
  int Write(std::string_view text);
  int WriteLine(std::string_view text);
  // Ends the printout: the file closed, or the command's input closed and
  // the command waited for.
  PrinterEnd Close();
  bool IsOpen() const { return out_.IsOpen(); }

 private:
  TextFile out_;
  bool command_ = false;  // the printout goes to a print command, in UTF-8
};

}  // namespace qeb::platform

#include "platform/printer.h"

#include "platform/cp437.h"
#include "platform/io_error.h"

namespace qeb::platform {

int Printer::Open(FileSystem& fs, std::string_view title) {
  command_ = !fs.PrintCommand().empty();
  out_.Assign(fs, kPrinterName);
  if (command_) return out_.TryOpenCommand(fs.PrintCommand(), PrintedCp437ToUtf8(title));
  // Only an existing file or device counts: nothing is created, so that a
  // machine without a printer says so instead of filling a stray file.
  std::string host;
  if (int e = fs.Resolve(kPrinterName, true, host)) return e;
  return out_.TryAppend();
}

int Printer::Write(std::string_view text) {
  return out_.TryWrite(command_ ? PrintedCp437ToUtf8(text) : std::string(text));
}

int Printer::WriteLine(std::string_view text) {
  return out_.TryWriteLine(command_ ? PrintedCp437ToUtf8(text) : std::string(text));
}

PrinterEnd Printer::Close() {
  if (!out_.IsOpen()) return PrinterEnd::kPrinted;
  const int e = out_.TryClose();
  if (e == kIoOk) return PrinterEnd::kPrinted;
  // The shell could not run the command: nothing was printed, as with a
  // printer that was not there.
  if (command_ && (e == kFileNotFound || e == kAccessDenied)) return PrinterEnd::kNeverStarted;
  return PrinterEnd::kFailed;
}

}  // namespace qeb::platform

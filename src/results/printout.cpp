#include "results/printout.h"

#include <algorithm>

#include "screen/screen_primitives.h"

namespace qeb::results {

bool OpenPrintout(screen::Screen& s, platform::FileSystem& fs, Printout& out, std::string_view title) {
  out.failed = false;
  if (out.printer.Open(fs, title) == 0) return true;
  s.LastKey = screen::WaitAnyKey(s, kPrinterNotReady);
  return false;
}

std::string CentredPrintLine(std::string_view title) {
  const int blanks = std::max(1, 39 - static_cast<int>(title.size()) / 2);
  return std::string(static_cast<std::size_t>(blanks), ' ') + std::string(title);
}

void PrintLine(Printout& out, std::string_view line) {
  if (out.failed) return;
  if (out.printer.WriteLine(line) != 0) out.failed = true;
}

void ClosePrintout(screen::Screen& s, Printout& out) {
  if (!out.failed && out.printer.Write(std::string_view(&kFormFeed, 1)) != 0) out.failed = true;
  // A device that fails its close, or a print command that ends with a
  // failure, has lost data as surely as a failed write.
  const platform::PrinterEnd end = out.printer.Close();
  if (end == platform::PrinterEnd::kNeverStarted) {
    out.failed = true;
    screen::WaitAnyKey(s, kPrinterNotReady);
    return;
  }
  if (end == platform::PrinterEnd::kFailed) out.failed = true;
  if (out.failed) screen::WaitAnyKey(s, kPrinterFailed);
}

}  // namespace qeb::results

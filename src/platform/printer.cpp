#include "platform/printer.h"

#include "platform/io_error.h"

namespace qeb::platform {

int OpenPrinter(FileSystem& fs, TextFile& out) {
  out.Assign(fs, kPrinterName);
  // Only an existing file or device counts: nothing is created, so that a
  // machine without a printer says so instead of filling a stray file.
  std::string host;
  if (int e = fs.Resolve(kPrinterName, true, host)) return e;
  return out.TryAppend();
}

}  // namespace qeb::platform

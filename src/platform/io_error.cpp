/*
 * Maps each run-time I/O error number to a short name and builds the one-line report that ends a
 * run. RaiseIoError throws an IoError carrying code, file and operation, and Report later joins
 * them with the name.
 */
#include "platform/io_error.h"

namespace qeb::platform {

// Any number not listed, kIoOk included, gets the generic "I/O error".
std::string_view IoErrorName(int code) {
  switch (code) {
    case kFileNotFound: return "file not found";
    case kPathNotFound: return "path not found";
    case kTooManyOpenFiles: return "too many open files";
    case kAccessDenied: return "file access denied";
    case kInvalidHandle: return "invalid file handle";
    case kInvalidAccessCode: return "invalid file access code";
    case kLockViolation: return "lock violation";
    case kReadPastEnd: return "read past end of file";
    case kDiskWriteError: return "disk write error";
    case kFileNotAssigned: return "file not assigned";
    case kFileNotOpen: return "file not open";
    case kFileNotOpenForInput: return "file not open for input";
    case kFileNotOpenForOutput: return "file not open for output";
    case kInvalidNumericFormat: return "invalid numeric format";
    case kWriteProtected: return "disk is write-protected";
    case kDiskReadError: return "disk read error";
    case kDeviceWriteFault: return "device write fault";
    case kOutOfMemory: return "out of memory";
    default: return "I/O error";
  }
}

// what() is always the bare "I/O error"; the details are kept in the fields and spelled out by
// Report.
IoError::IoError(int c, std::string f, std::string op)
    : std::runtime_error("I/O error"), code(c), file(std::move(f)), operation(std::move(op)) {}

// Operation and file are appended only when non-empty, so code 2 with neither gives just "I/O
// error 2 (file not found)".
std::string IoError::Report() const {
  std::string line = "I/O error " + std::to_string(code) + " (" + std::string(IoErrorName(code)) + ")";
  if (!operation.empty()) line += " " + operation;
  if (!file.empty()) line += " " + file;
  return line;
}

void RaiseIoError(int code, std::string_view file, std::string_view operation) {
  throw IoError(code, std::string(file), std::string(operation));
}

}  // namespace qeb::platform

// Run-time I/O errors and program ends, as the old PC's language runtime
// reported them. A failed file operation that the caller did not expect
// ends the run with the I/O error report; every end of the program unwinds
// to the top as an exception so that a whole run can live inside a test.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace qeb::platform {

// The classic DOS / Pascal run-time I/O error numbers.
enum IoErrorCode : int {
  kIoOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidAccessCode = 12,
  kLockViolation = 33,  // another program holds a lock in the way
  kReadPastEnd = 100,
  kDiskWriteError = 101,
  kFileNotAssigned = 102,
  kFileNotOpen = 103,
  kFileNotOpenForInput = 104,
  kFileNotOpenForOutput = 105,
  kInvalidNumericFormat = 106,
  kWriteProtected = 150,
  kDiskReadError = 154,     // "sector not found": a low-level read failure
  kDeviceWriteFault = 160,  // a device (the printer) took no data in time
  kOutOfMemory = 203,
};

// Short English name of an error number, for the report line.
std::string_view IoErrorName(int code);

// The program ends with this exit code. Thrown by ExitProgram, FatalError and
// the I/O error report; caught only at the top of a program run.
struct ProgramExit {
  int code = 0;
};

// An I/O error nobody expected: ends the program with the report.
struct IoError : std::runtime_error {
  IoError(int code, std::string file, std::string operation);
  int code;
  std::string file;
  std::string operation;
  // The one report line, e.g. "I/O error 2 (file not found) opening QEB~IDX.FIL".
  std::string Report() const;
};

[[noreturn]] void RaiseIoError(int code, std::string_view file, std::string_view operation);

}  // namespace qeb::platform

// The numbered prescription texts of "QEB~PRS.FIL", read once at startup.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace qeb::results {

inline constexpr const char* kPrescriptionCodeFile = "QEB~PRS.FIL";

struct PrescriptionCode {
  std::string Code;      // two digits
  std::string CodeText;  // the rest of the line
};

// The codes in file order; a code defined twice keeps its first text.
using PrescriptionCodes = std::vector<PrescriptionCode>;

// Reads the code file into codes. False when the file cannot be opened;
// true otherwise, even when it defines no code. Read errors after the open
// raise the I/O error report.
bool LoadPrescriptions(platform::FileSystem& fs, PrescriptionCodes& codes);

// The text of the first entry with this code, or an empty text.
std::string LookupPrescriptionCode(const PrescriptionCodes& codes, std::string_view code);

}  // namespace qeb::results

// The items' lines as plain text, written for comparing sizes with the banks.
#pragma once

#include <string>

namespace qeb::course {

// Writes text to the host file path through the machine's disk. Returns the
// I/O error report when creating, writing or closing it fails, else empty.
std::string WritePlainText(const std::string& path, const std::string& text);

}  // namespace qeb::course

#include "shared/diagnostics.h"

namespace qeb::course {

std::string FormatDiagnostic(const Diagnostic& d, const char* kind) {
  std::string out = d.place.file.empty() ? std::string("course") : d.place.file;
  if (d.place.line > 0) {
    out += ':';  // appended alone: GCC 12 -O3 warns (-Wrestrict) of ":" + a string
    out += std::to_string(d.place.line);
  }
  out += ": ";
  out += kind;
  out += ": ";
  out += d.message;
  return out;
}

}  // namespace qeb::course

/*
 * Formats a diagnostic as "file:line: kind: message". An empty file name becomes "course", and a
 * line of 0 or less is left out, so {"a.gift", 3} with kind "error" gives "a.gift:3: error: …".
 */
#include "course/diagnostics.h"

namespace qeb::course {

std::string FormatDiagnostic(const Diagnostic& d, const char* kind) {
  std::string out = d.place.file.empty() ? std::string("course") : d.place.file;
  if (d.place.line > 0) out += ":" + std::to_string(d.place.line);
  out += ": ";
  out += kind;
  out += ": ";
  out += d.message;
  return out;
}

}  // namespace qeb::course

// The refusals and warnings of one build, each tied to a file and line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shared/course_model.h"
#include "shared/directory_in_use.h"

namespace qeb::course {

struct Diagnostic {
  SourcePlace place;
  std::string message;
};

struct Diagnostics {
  std::vector<Diagnostic> errors;
  std::vector<Diagnostic> warnings;
  // Set when the refusal among the errors is that programs use the
  // directory: a caller may offer to try again.
  std::optional<DirectoryInUse> inUse;

  void Error(const SourcePlace& place, std::string message) { errors.push_back({place, std::move(message)}); }
  void Warn(const SourcePlace& place, std::string message) {
    warnings.push_back({place, std::move(message)});
  }
  bool Failed() const { return !errors.empty(); }
};

// "file:line: error: message" (the line left out when it is not known).
std::string FormatDiagnostic(const Diagnostic& d, const char* kind);

}  // namespace qeb::course

// The readers of the versions file and the question names file, on any
// bytes: they end, never crash, and every version they read packs back to
// an entry that reads as the same version under the same fingerprint (so a
// version read from a damaged file is one that was written whole).
//
// Input, parts cut at "\n@@\n": the versions file, the names file.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "students/question_names.h"
#include "students/question_versions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qeb;
  const std::vector<std::string> parts = fuzzing::SplitInput(data, size, 2);
  for (const auto& [fingerprint, version] : students::UnpackVersions(parts[0])) {
    if (students::VersionFingerprint(version) != fingerprint) __builtin_trap();
    const auto again = students::UnpackVersions(students::PackVersion(version));
    if (again.size() != 1 || again.begin()->first != fingerprint || again.begin()->second != version)
      __builtin_trap();
  }
  if (const auto names = students::UnpackQuestionNames(parts[1])) {
    if (students::UnpackQuestionNames(students::PackQuestionNames(*names)) != names) __builtin_trap();
  }
  return 0;
}

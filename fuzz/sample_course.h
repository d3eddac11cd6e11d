// The sample course as the fuzz targets that need a whole data directory
// use it: compiled once per process, and damaged in one place per input.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "course/course_build.h"
#include "fuzz_support.h"

namespace qeb::fuzzing {

namespace fs = std::filesystem;

// The sample course, compiled once per process.
inline const fs::path& BaseCourse(const WorkDir& root) {
  static const fs::path base = [&root] {
    const fs::path out = root.path / "base";
    course::Diagnostics diag;
    course::BuildFigures figures;
    if (!course::BuildCourse(QEB_SOURCE_DIR "/sample/course", out.string(), diag, figures)) __builtin_trap();
    return out;
  }();
  return base;
}

inline void Damage(const fs::path& dir, std::string_view damage) {
  if (damage.size() < 3) return;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  const fs::path& file = files[static_cast<std::uint8_t>(damage[0]) % files.size()];
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::size_t offset =
      (static_cast<std::uint8_t>(damage[1]) | static_cast<std::uint8_t>(damage[2]) << 8) % (bytes.size() + 1);
  const std::string_view patch = damage.substr(3);
  if (bytes.size() < offset + patch.size()) bytes.resize(offset + patch.size());
  std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  WriteHostFile(file, bytes);
}

// A fresh copy of the base course at dir. The fuzzer's own timer signal
// may interrupt the copying; that is the harness's business, not the
// program's, so it simply starts again.
inline void CopyCourse(const fs::path& base, const fs::path& dir) {
  for (int tries = 0;; ++tries) {
    try {
      fs::remove_all(dir);
      fs::copy(base, dir, fs::copy_options::recursive);
      return;
    } catch (const fs::filesystem_error& e) {
      if (e.code() != std::errc::interrupted || tries == 100) throw;
    }
  }
}

}  // namespace qeb::fuzzing

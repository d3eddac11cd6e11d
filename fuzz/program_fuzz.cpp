// The whole program on a damaged data directory: the sample course with
// one file overwritten in part, and a random key script. Whatever the
// bytes and keys, a run ends (normally, with the I/O error report or when
// the keys run out), never crashes or hangs, and writes nothing outside
// the data directory and the directory it was started from.
//
// Input, parts cut at "\n@@\n": the damage (a byte choosing the file, two
// bytes of offset, then the bytes written there), then the keys typed.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "course/course_build.h"
#include "fuzz_support.h"
#include "platform/headless.h"
#include "program/main_program.h"

namespace {

namespace fs = std::filesystem;

// The sample course, compiled once per process.
const fs::path& BaseCourse(const qeb::fuzzing::WorkDir& root) {
  static const fs::path base = [&root] {
    const fs::path out = root.path / "base";
    qeb::course::Diagnostics diag;
    qeb::course::BuildFigures figures;
    if (!qeb::course::BuildCourse(QEB_SOURCE_DIR "/sample/course", out.string(), diag, figures))
      __builtin_trap();
    return out;
  }();
  return base;
}

void Damage(const fs::path& dir, std::string_view damage) {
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
  qeb::fuzzing::WriteHostFile(file, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const qeb::fuzzing::WorkDir root("program");
  const fs::path& base = BaseCourse(root);
  const std::vector<std::string> parts = qeb::fuzzing::SplitInput(data, size, 2);
  const fs::path dataDir = root.path / "data";
  const fs::path startDir = root.path / "start";
  // The fuzzer's own timer signal may interrupt the copying; that is the
  // harness's business, not the program's, so it simply starts again.
  for (int tries = 0;; ++tries) {
    try {
      fs::remove_all(dataDir);
      fs::remove_all(startDir);
      fs::create_directories(startDir);
      fs::copy(base, dataDir, fs::copy_options::recursive);
      break;
    } catch (const fs::filesystem_error& e) {
      if (e.code() != std::errc::interrupted || tries == 100) throw;
    }
  }
  Damage(dataDir, parts[0]);

  qeb::platform::HeadlessMachine pc(startDir.string());
  pc.machine.programPath = (dataDir / "QEB").string();
  pc.keys.Type(qeb::fuzzing::KeyScript(parts[1], 300));
  try {
    (void)qeb::RunProgram(pc.machine);
  } catch (const qeb::platform::ScriptExhausted&) {
  }
  // Nothing may appear beside the two directories, nor in the start one.
  for (const auto& entry : fs::directory_iterator(root.path)) {
    const fs::path name = entry.path().filename();
    if (name != "base" && name != "data" && name != "start") __builtin_trap();
  }
  if (!fs::is_empty(startDir)) __builtin_trap();
  return 0;
}

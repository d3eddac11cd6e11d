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

#include "fuzz_support.h"
#include "platform/headless.h"
#include "program/main_program.h"
#include "sample_course.h"

namespace {

namespace fs = std::filesystem;
using qeb::fuzzing::BaseCourse;
using qeb::fuzzing::Damage;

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

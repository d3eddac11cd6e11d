// The sectioned message texts (QEB~MSG.TXT, TAMB.TXT) shown by name: any
// file and any section name shows some pages, or nothing, and never writes
// outside the work area, crashes or hangs.
//
// Input: the section name, "\n@@\n", the file's bytes.
#include <cstdint>

#include "fuzz_support.h"
#include "platform/headless.h"
#include "platform/io_error.h"
#include "screen/message_sections.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const qeb::fuzzing::WorkDir dir("message");
  const std::vector<std::string> parts = qeb::fuzzing::SplitInput(data, size, 2);
  dir.Clear();
  qeb::fuzzing::WriteHostFile(dir.path / "QEB~MSG.TXT", parts[1]);
  qeb::platform::HeadlessMachine pc(dir.path.string());
  qeb::screen::Screen screen(pc.machine.console, pc.keys);
  // Enough keys for any number of pages a bounded input can hold.
  pc.keys.Type(std::string(parts[1].size() / 3 + 2, 'x'));
  try {
    qeb::screen::ShowMessageSection(screen, pc.machine.files, "QEB~MSG.TXT", parts[0]);
  } catch (const qeb::platform::IoError&) {
  } catch (const qeb::platform::ScriptExhausted&) {
    __builtin_trap();  // more pages than lines: the reader lost its place
  }
  return 0;
}

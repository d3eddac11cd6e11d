// The prescription files (QEB~PRS.FIL codes, QEB~PRE.FIL blocks) and the
// general text of TAMB.TXT, shown for any titles on the screen and printed:
// whatever the files hold, a listing ends, each printed line holds at most
// three blanks and 81 characters, and nothing crashes or hangs.
//
// Input, parts cut at "\n@@\n": the test title, the section title, the code
// file, the prescription file, TAMB.TXT.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/headless.h"
#include "platform/io_error.h"
#include "platform/printer.h"
#include "results/prescriptions.h"
#include "results/printout.h"
#include "screen/menu_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qeb;
  static const fuzzing::WorkDir dir("prescriptions");
  const std::vector<std::string> parts = fuzzing::SplitInput(data, size, 5);
  dir.Clear();
  fuzzing::WriteHostFile(dir.path / results::kPrescriptionCodeFile, parts[2]);
  fuzzing::WriteHostFile(dir.path / results::kPrescriptionTextFile, parts[3]);
  fuzzing::WriteHostFile(dir.path / results::kGeneralTextFile, parts[4]);
  fuzzing::WriteHostFile(dir.path / platform::kPrinterName, "");

  platform::HeadlessMachine pc(dir.path.string());
  screen::Screen screen(pc.machine.console, pc.keys);
  pc.keys.Type(std::string(size / 2 + 4, 'x'));
  results::ResultsState state;
  state.CurrentTestTitle = parts[0].substr(0, 81);
  screen::MenuReset(state.SectionMenu);
  state.SectionMenu.Item(1).Lines[0] = (" A - " + parts[1]).substr(0, 81);
  state.SectionMenu.ItemCount = 3;
  state.LastSectionChoice = 1;
  try {
    results::LoadPrescriptions(pc.machine.files, state.Codes);
    results::ShowPrescriptions(screen, pc.machine.files, state, results::PrescriptionTarget::kScreen,
                               nullptr);
    results::Printout printout;
    if (results::OpenPrintout(screen, pc.machine.files, printout, "Test Results: ANN LEE")) {
      results::ShowPrescriptions(screen, pc.machine.files, state, results::PrescriptionTarget::kPrinter,
                                 &printout);
      results::ClosePrintout(screen, printout);
    }
  } catch (const platform::IoError&) {
  } catch (const platform::ScriptExhausted&) {
    __builtin_trap();  // more pages than lines
  }
  std::ifstream printed(dir.path / platform::kPrinterName, std::ios::binary);
  std::string line;
  while (std::getline(printed, line))
    if (line.size() > 3 + 81 + 1) __builtin_trap();
  return 0;
}

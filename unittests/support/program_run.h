// A whole program run on a headless machine: scripted keys in, the 80 x 25
// screen (characters and colours) out, at any point and at the end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/headless.h"
#include "program/main_program.h"

namespace qeb::support {

struct ProgramRun {
  // The run starts in startDirectory; the program file is programDirectory/QEB,
  // so the program makes programDirectory current as a real start would.
  ProgramRun(const std::string& startDirectory, const std::string& programDirectory);

  // Types the script (see platform/headless.h) and runs the program to its end.
  // When the program waits for a key the script lacks, the run stops there:
  // scriptRanOut is set and the screen shows where it stopped.
  RunOutcome Run(std::string_view script, std::vector<std::string> params = {});

  const platform::ScreenImage& Screen() const { return hm.machine.console.Image(); }
  const platform::ScreenImage& Snapshot(const std::string& name) const;
  std::string Row(int row) const { return platform::ScreenRow(Screen(), row); }

  platform::HeadlessMachine hm;
  bool scriptRanOut = false;
};

}  // namespace qeb::support

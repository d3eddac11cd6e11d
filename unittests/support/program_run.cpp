/*
 * Runs the whole program on a headless machine fed with typed keys. A run that asks for a key the
 * script lacks ends with exit code -1 and scriptRanOut set, instead of letting the exception
 * escape.
 */
#include "support/program_run.h"

#include <stdexcept>

namespace qeb::support {

ProgramRun::ProgramRun(const std::string& startDirectory, const std::string& programDirectory)
    : hm(startDirectory) {
  hm.machine.programPath = programDirectory + "/QEB";
}

RunOutcome ProgramRun::Run(std::string_view script, std::vector<std::string> params) {
  hm.machine.params = std::move(params);
  hm.keys.Type(script);
  // Reset on every run so that a second Run on the same object reports only its own outcome.
  scriptRanOut = false;
  try {
    return RunProgram(hm.machine);
  } catch (const platform::ScriptExhausted&) {
    scriptRanOut = true;
    return RunOutcome{-1, "the key script ran out", {}};
  }
}

const platform::ScreenImage& ProgramRun::Snapshot(const std::string& name) const {
  auto it = hm.keys.snapshots.find(name);
  if (it == hm.keys.snapshots.end()) throw std::out_of_range("no snapshot " + name);
  return it->second;
}

}  // namespace qeb::support

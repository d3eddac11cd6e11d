// The qeb program on a real terminal.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/login_account.h"
#include "platform/machine.h"
#include "platform/program_path.h"
#include "platform/run_interruption.h"
#include "platform/terminal.h"
#include "program/main_program.h"

namespace {

std::string HostCurrentDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (buffer.size() > (1u << 20)) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before the program itself runs, which takes no parameter but DEBUG.
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("qeb %s\n", QEB_VERSION);
    return 0;
  }
  std::string cwd = HostCurrentDirectory();
  const char* searchPath = std::getenv("PATH");
  const std::string programPath =
      qeb::platform::ProgramPath(argc > 0 ? argv[0] : "qeb", cwd, searchPath ? searchPath : "");
  std::vector<std::string> params(argv + std::min(argc, 1), argv + argc);
  // Where there is no course, or a class's directory lacks a file this
  // account may not make, the terminal is never taken over: the answer
  // stays on it, below the command.
  const qeb::platform::FileSystem here(cwd);
  auto refused = qeb::NoCourseOutcome(here, programPath, params);
  if (!refused) refused = qeb::IncompleteDirectoryOutcome(here, programPath, params);
  if (refused) {
    for (const std::string& line : qeb::ReportLines(*refused)) std::fprintf(stderr, "%s\n", line.c_str());
    return refused->exitCode;
  }
  try {
    qeb::platform::TerminalBackend terminal;
    qeb::platform::SystemClock clock;
    qeb::platform::StandardRandom random;
    qeb::platform::Machine machine(cwd, terminal, &terminal, clock, random);
    machine.programPath = programPath;
    machine.params = params;
    // The user's print command, when there is one: printouts become its jobs.
    if (const char* printer = std::getenv("QEB_PRINTER")) machine.files.SetPrintCommand(printer);
    // A terminal that reads what each screen means (qeb-web's page) asks for
    // it; any other terminal gets exactly the screen.
    if (const char* announce = std::getenv("QEB_ANNOUNCE"))
      terminal.SetAnnouncing(std::string(announce) == "1");
    machine.account = qeb::platform::LoginAccount();
    qeb::RunOutcome outcome;
    try {
      outcome = qeb::RunProgram(machine);
    } catch (const qeb::platform::TerminalSignal& caught) {
      // The terminal is given back here, outside the handler; then the
      // process ends as the signal would have ended it.
      terminal.Stop();
      std::signal(caught.number, SIG_DFL);
      std::raise(caught.number);
      return 128 + caught.number;
    }
    terminal.Stop();
    for (const std::string& line : qeb::ReportLines(outcome)) std::fprintf(stderr, "%s\n", line.c_str());
    return outcome.exitCode;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qeb: %s\n", e.what());
    return 1;
  }
}

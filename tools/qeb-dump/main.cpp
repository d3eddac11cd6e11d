// qeb-dump: the instructor's inspector for a data directory of the
// practice-test program. Output is tab-separated UTF-8 text.
#include <CLI/CLI.hpp>
#include <string_view>

#include "dump_commands.h"
#include "shared/tool_command_line.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--source") return qeb::dump::RunSourceExport(argc, argv);
  CLI::App app{"Inspect the item database of a Velmor QEB data directory."};
  app.footer(
      "Text is UTF-8: bytes 128-255 as their code page 437 characters, bytes below 32 and 127 as \\xNN,\n"
      "a backslash as \\\\. Keys on the command line are read the same way.\n"
      "Exit codes: 0 success, 1 not found or problems found, 2 usage error, 3 data cannot be read.\n"
      "qeb-dump --source DATADIR OUTDIR [--format aiken|gift] writes the directory back out as course\n"
      "source for qeb-make; GIFT files also go into learning-management systems.");
  app.set_version_flag("--version", std::string("qeb-dump ") + QEB_VERSION);
  app.require_subcommand(1);
  int exitCode = qeb::dump::kExitOk;
  qeb::dump::AddBanksCommand(app, exitCode);
  qeb::dump::AddKeysCommand(app, exitCode);
  qeb::dump::AddItemCommand(app, exitCode);
  qeb::dump::AddCheckCommand(app, exitCode);
  return qeb::course::RunCommandLine(app, argc, argv, "qeb-dump", exitCode);
}

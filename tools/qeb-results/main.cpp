// qeb-results: the teacher's export of the saved tests of a data directory
// of the practice-test program, as CSV or JSON rows, a summary table per
// section, or an HTML class report. It reads the data and changes nothing.
#include <CLI/CLI.hpp>

#include "results_export/results_commands.h"
#include "shared/tool_command_line.h"
#include "shared/tool_exit_codes.h"

int main(int argc, char** argv) {
  CLI::App app{"Export the saved tests of a Velmor QEB data directory: one row per test."};
  app.footer(
      "  qeb-results [--student NAME] [--format csv|json] DATADIR\n"
      "  qeb-results summary [--student NAME] DATADIR\n"
      "  qeb-results items [--section KEY] [--attempts first|last|all] [--format text|csv|json] DATADIR\n"
      "  qeb-results report [--student NAME] DATADIR -o FILE.html\n"
      "Rows: last name, first name, test, section, section key, attempt within the section, questions\n"
      "answered, correct, percentage, started, saved, minutes, account. --since DAY and --until DAY\n"
      "(YYYY-MM-DD) keep the tests saved in those days. Text is UTF-8. Damage found in the data goes to "
      "stderr; what can\n"
      "be read is still exported.\n"
      "Exit codes: 0 success, 1 problems found (or no such student), 2 usage error, 3 data cannot be read.");
  app.set_version_flag("--version", std::string("qeb-results ") + QEB_VERSION);
  app.require_subcommand(0, 1);
  int exitCode = qeb::course::kExitOk;
  qeb::results_export::AddExportCommand(app, exitCode);
  qeb::results_export::AddSummaryCommand(app, exitCode);
  qeb::results_export::AddItemsCommand(app, exitCode);
  qeb::results_export::AddReportCommand(app, exitCode);
  return qeb::course::RunCommandLine(app, argc, argv, "qeb-results", exitCode);
}

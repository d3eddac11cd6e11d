// qeb-results: the teacher's export of the saved tests of a data directory
// of the practice-test program, as CSV or JSON rows, a summary table per
// section, or an HTML class report. It reads the data and changes nothing.
#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "results_export/results_commands.h"
#include "shared/tool_command_line.h"
#include "shared/tool_exit_codes.h"

namespace {

using namespace qeb::results_export;

// DATADIR is left optional here because the rows form reads it on the top-level app, where making
// it required would also demand it before every sub-command. The sub-commands mark it required
// after calling this. DayProblem is the validator for both day options.
void AddReadOptions(CLI::App& command, ReadRequest& request) {
  command.add_option("DATADIR", request.dataDir, "data directory");
  command.add_option("--student", request.student,
                     "only the student who signs on as this name, e.g. \"ANN LEE\"");
  command
      .add_option("--since", request.since, "only tests saved on this day (YYYY-MM-DD, local time) or later")
      ->check(DayProblem);
  command
      .add_option("--until", request.until,
                  "only tests saved on this day (YYYY-MM-DD, local time) or earlier")
      ->check(DayProblem);
}

// Every value reaching .at comes through the IsMember check or the "first" default, so the lookup
// always finds its key.
const std::map<std::string, Attempts> kAttempts = {
    {"first", Attempts::kFirst}, {"last", Attempts::kLast}, {"all", Attempts::kAll}};

void AddAttemptsOption(CLI::App& command, std::string& attempts) {
  command
      .add_option(
          "--attempts", attempts,
          "which tests of each student the question analysis counts: first (the default; later ones are "
          "coloured by practice), last or all")
      ->check(CLI::IsMember({"first", "last", "all"}));
}

// The width of the terminal standard output goes to; none when it goes
// to a file or a pipe.
std::optional<std::size_t> TerminalColumns() {
  // Output to a file or a pipe has no width, and the items text is then not fitted to one.
  if (!::isatty(STDOUT_FILENO)) return std::nullopt;
  winsize size{};
  // If the ioctl fails or reports 0 columns, 80 is assumed.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// The machine's disk, current where the tool was started.
std::unique_ptr<qeb::platform::FileSystem> StartDisk() {
  // The file system is rooted at the working directory, so a relative DATADIR or output path
  // resolves as the user typed it.
  return std::make_unique<qeb::platform::FileSystem>(std::filesystem::current_path().string());
}

// The rows export uses options on the top-level app itself, so "qeb-results DATADIR" needs no
// sub-command name.
void AddRowsCommand(CLI::App& app, int& exitCode) {
  auto request = std::make_shared<RowsRequest>();
  // Held by shared_ptr because CLI11 stores references to the bound variables, and the callback's
  // copies keep them alive until parsing runs.
  auto format = std::make_shared<std::string>("csv");
  AddReadOptions(app, request->read);
  app.add_option("--format", *format, "csv (the default) or json")->check(CLI::IsMember({"csv", "json"}));
  app.callback([&app, request, format, &exitCode] {
    // The top-level callback also runs when a sub-command was chosen; returning here keeps the
    // rows export from running and leaves that sub-command's exitCode alone.
    if (app.get_subcommands().size() > 0) return;
    // DATADIR could not be marked required above, so it is demanded here with the same error type
    // CLI11 raises for missing options.
    if (request->read.dataDir.empty()) throw CLI::RequiredError("DATADIR");
    request->format = *format == "json" ? RowsFormat::kJson : RowsFormat::kCsv;
    exitCode = WriteRows(*StartDisk(), *request, std::cout, std::cerr);
  });
}

void AddSummaryCommand(CLI::App& app, int& exitCode) {
  auto request = std::make_shared<ReadRequest>();
  CLI::App* sub = app.add_subcommand(
      "summary", "A table with a row per section: students, tests, average and best percentage.");
  AddReadOptions(*sub, *request);
  // Marked required only after AddReadOptions has added it, which is why the option is fetched
  // back by name.
  sub->get_option("DATADIR")->required();
  sub->callback(
      [request, &exitCode] { exitCode = WriteSummary(*StartDisk(), *request, std::cout, std::cerr); });
}

void AddItemsCommand(CLI::App& app, int& exitCode) {
  auto request = std::make_shared<ItemsRequest>();
  auto attempts = std::make_shared<std::string>("first");
  auto format = std::make_shared<std::string>();
  CLI::App* sub = app.add_subcommand("items",
                                     "Question analysis per section: facility, choices, discrimination and "
                                     "flags for every question, and the "
                                     "section's reliability.");
  AddReadOptions(*sub, request->read);
  sub->get_option("DATADIR")->required();
  sub->add_option("--section", request->section, "only the section of this key");
  AddAttemptsOption(*sub, *attempts);
  sub->add_option("--format", *format, "text (the default, wherever the output goes), csv or json")
      ->check(CLI::IsMember({"text", "csv", "json"}));
  sub->callback([request, attempts, format, &exitCode] {
    request->attempts = kAttempts.at(*attempts);
    const std::map<std::string, ItemsFormat> formats = {
        {"text", ItemsFormat::kText}, {"csv", ItemsFormat::kCsv}, {"json", ItemsFormat::kJson}};
    // An empty string means --format was not given, so request->format keeps its default; the help
    // text names that default as text.
    if (!format->empty()) request->format = formats.at(*format);
    // The terminal width goes into the request for the items output.
    request->terminalColumns = TerminalColumns();
    exitCode = WriteItems(*StartDisk(), *request, std::cout, std::cerr);
  });
}

void AddReportCommand(CLI::App& app, int& exitCode) {
  auto request = std::make_shared<ReportRequest>();
  auto output = std::make_shared<std::string>();
  auto attempts = std::make_shared<std::string>("first");
  CLI::App* sub = app.add_subcommand(
      "report", "Write the class report, a self-contained HTML page with charts, to the file given with -o.");
  AddReadOptions(*sub, request->read);
  sub->get_option("DATADIR")->required();
  sub->add_option("-o,--output", *output, "the HTML file to write")->required();
  AddAttemptsOption(*sub, *attempts);
  // The --attempts string is converted to the enum and passed on, together with a system clock, to
  // WriteReportFile, which writes the file named with -o.
  sub->callback([request, output, attempts, &exitCode] {
    request->attempts = kAttempts.at(*attempts);
    qeb::platform::SystemClock clock;
    exitCode = WriteReportFile(*StartDisk(), clock, *request, *output, std::cerr);
  });
}

}  // namespace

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
  // Zero sub-commands selects the rows export and one selects that sub-command; more are refused.
  app.require_subcommand(0, 1);
  // Shared by every callback, which sets it; RunCommandLine receives it as the exit code.
  int exitCode = qeb::course::kExitOk;
  AddRowsCommand(app, exitCode);
  AddSummaryCommand(app, exitCode);
  AddItemsCommand(app, exitCode);
  AddReportCommand(app, exitCode);
  return qeb::course::RunCommandLine(app, argc, argv, "qeb-results", exitCode);
}

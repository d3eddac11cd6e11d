/*
 * Registers the qeb-results commands with CLI11. The export runs on the application itself, while
 * summary and report are subcommands. Each callback reads the class, or one student, through Read.
 * It then writes its output to stdout or a file and ends with Finish, which sets exitCode from the
 * problems found while reading. The options live in shared_ptrs because CLI11 keeps references to
 * them and the callbacks run after the Add functions have returned.
 */
#include "results_commands.h"

#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "course/data_dir.h"
#include "course/tool_exit_codes.h"
#include "html_report.h"
#include "output_file.h"
#include "results_export.h"
#include "results_reader.h"
#include "section_summary.h"

namespace qeb::results_export {

namespace {

constexpr const char* kProgram = "qeb-results";

struct ReadOptions {
  std::string dir;
  std::string student;  // empty: the whole class
};

// DATADIR is not required here: summary and report make it required, and the export checks for it
// itself.
void AddReadOptions(CLI::App& command, ReadOptions& options) {
  command.add_option("DATADIR", options.dir, "data directory");
  command.add_option("--student", options.student,
                     "only the student who signs on as this name, e.g. \"ANN LEE\"");
}

// The class, or the one student asked for; none once the reason is on
// stderr and in exitCode.
std::optional<ClassResults> Read(const ReadOptions& options, int& exitCode) {
  course::DataDir data(options.dir);
  if (!course::OpenDataDirOrSay(data, kProgram, exitCode)) return std::nullopt;
  // No --student means the whole class.
  if (options.student.empty()) return ReadClassResults(data);
  std::optional<ClassResults> results = ReadStudentResults(data, options.student);
  if (!results) {
    std::cerr << kProgram << ": no student signs on as \"" << options.student << "\"\n";
    exitCode = course::kExitProblems;
  }
  return results;
}

// Damage found while reading goes to stderr after the output, and makes
// the run end with the problems' exit code.
void Finish(const ClassResults& results, int& exitCode) {
  for (const std::string& problem : results.problems) std::cerr << kProgram << ": " << problem << '\n';
  // This overwrites whatever exitCode held, so it must come last, after any earlier error return.
  exitCode = results.problems.empty() ? course::kExitOk : course::kExitProblems;
}

// The heading of the report on the data directory dir: the course is
// named by its directory, and the time is the local time now.
ReportHeading HeadingFor(const std::string& dir) {
  ReportHeading heading;
  const std::filesystem::path where = std::filesystem::absolute(dir).lexically_normal();
  heading.where = where.string();
  // A trailing separator would leave filename() empty, so it is dropped; the root "/" is kept, and
  // the fallback below names the course "/".
  if (heading.where.size() > 1 && heading.where.back() == '/') heading.where.pop_back();
  heading.course = std::filesystem::path(heading.where).filename().string();
  if (heading.course.empty()) heading.course = heading.where;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char made[32] = "";
  // If local time cannot be had, made stays empty and so does the heading's time.
  if (::localtime_r(&now, &local) != nullptr) std::strftime(made, sizeof made, "%Y-%m-%d %H:%M", &local);
  heading.made = made;
  return heading;
}

// The overload taking an error_code answers false on any error, such as a path that does not
// exist, so the check never stops a run by itself.
bool SameDirectory(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

}  // namespace

void AddExportCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ReadOptions>();
  auto format = std::make_shared<std::string>("csv");
  AddReadOptions(app, *options);
  // Only csv or json are accepted, and csv is the default.
  app.add_option("--format", *format, "csv (the default) or json")->check(CLI::IsMember({"csv", "json"}));
  app.callback([&app, options, format, &exitCode] {
    // The application's callback also runs when a subcommand was given; the export then does
    // nothing, and DATADIR is not demanded.
    if (app.get_subcommands().size() > 0) return;
    if (options->dir.empty()) throw CLI::RequiredError("DATADIR");
    const std::optional<ClassResults> results = Read(*options, exitCode);
    if (!results) return;
    if (*format == "json") {
      WriteJson(std::cout, *results);
    } else {
      WriteCsv(std::cout, *results);
    }
    // Flushing first puts the problems Finish writes to stderr after the whole output.
    std::cout.flush();
    Finish(*results, exitCode);
  });
}

void AddSummaryCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ReadOptions>();
  CLI::App* sub = app.add_subcommand(
      "summary", "A table with a row per section: students, tests, average and best percentage.");
  AddReadOptions(*sub, *options);
  sub->get_option("DATADIR")->required();
  sub->callback([options, &exitCode] {
    const std::optional<ClassResults> results = Read(*options, exitCode);
    if (!results) return;
    WriteSummaryTable(std::cout, *results);
    std::cout << '\n';
    // After the table comes one line per file fill record, followed by any warning about them on
    // stderr.
    for (const course::FileFill& fill : results->fill) std::cout << course::FillLine(fill) << '\n';
    std::cout.flush();
    course::WarnOfFill(std::cerr, kProgram, results->fill);
    Finish(*results, exitCode);
  });
}

void AddReportCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ReadOptions>();
  auto output = std::make_shared<std::string>();
  CLI::App* sub = app.add_subcommand(
      "report", "Write the class report, a self-contained HTML page with charts, to the file given with -o.");
  AddReadOptions(*sub, *options);
  sub->get_option("DATADIR")->required();
  sub->add_option("-o,--output", *output, "the HTML file to write")->required();
  sub->callback([options, output, &exitCode] {
    const std::filesystem::path target = std::filesystem::absolute(*output);
    // Checked before reading, so a report aimed at the data directory is refused without touching
    // the data.
    if (SameDirectory(target.parent_path(), options->dir)) {
      std::cerr << kProgram << ": " << *output << ": the report cannot go into the data directory, which "
                << kProgram << " never changes\n";
      exitCode = course::kExitUsage;
      return;
    }
    const std::optional<ClassResults> results = Read(*options, exitCode);
    if (!results) return;
    if (const std::optional<std::string> problem =
            WriteOutputFile(*output, HtmlReport(*results, HeadingFor(options->dir)))) {
      std::cerr << kProgram << ": " << *problem << '\n';
      // Returning before Finish keeps the data-error code instead of replacing it.
      exitCode = course::kExitDataError;
      return;
    }
    Finish(*results, exitCode);
  });
}

}  // namespace qeb::results_export

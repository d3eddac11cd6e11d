#include "results_commands.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include "class_analysis.h"
#include "html_report.h"
#include "item_report.h"
#include "local_time.h"
#include "output_file.h"
#include "question_analysis.h"
#include "results_export.h"
#include "results_reader.h"
#include "section_summary.h"
#include "shared/data_dir.h"
#include "shared/tool_exit_codes.h"
#include "test_selection.h"

namespace qeb::results_export {

namespace {

constexpr const char* kProgram = "qeb-results";

struct ReadOptions {
  std::string dir;
  std::string student;  // empty: the whole class
  std::string since;    // "YYYY-MM-DD", empty: no bound
  std::string until;
};

// A day as --since and --until take it.
std::string CheckDay(const std::string& text) {
  return LocalDayStart(text) ? std::string() : "a day is written YYYY-MM-DD, such as 2026-05-28";
}

void AddReadOptions(CLI::App& command, ReadOptions& options) {
  command.add_option("DATADIR", options.dir, "data directory");
  command.add_option("--student", options.student,
                     "only the student who signs on as this name, e.g. \"ANN LEE\"");
  command
      .add_option("--since", options.since, "only tests saved on this day (YYYY-MM-DD, local time) or later")
      ->check(CheckDay);
  command
      .add_option("--until", options.until,
                  "only tests saved on this day (YYYY-MM-DD, local time) or earlier")
      ->check(CheckDay);
}

// The days of --since and --until in words: "saved on 2020-01-01 or earlier".
std::string WindowText(const ReadOptions& options) {
  if (options.since.empty()) return "saved on " + options.until + " or earlier";
  if (options.until.empty()) return "saved on " + options.since + " or later";
  return "saved from " + options.since + " to " + options.until;
}

// The width of the terminal standard output goes to; none when it goes
// to a file or a pipe.
std::optional<std::size_t> TerminalColumns() {
  if (!::isatty(STDOUT_FILENO)) return std::nullopt;
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// The class, or the one student asked for, with the tests saved within the
// days asked for; none once the reason is on stderr and in exitCode.
std::optional<ClassResults> Read(const ReadOptions& options, course::DataDir& data, int& exitCode) {
  // Days written YYYY-MM-DD compare as their texts do.
  if (!options.since.empty() && !options.until.empty() && options.since > options.until) {
    std::cerr << kProgram << ": --since " << options.since << " comes after --until " << options.until
              << ": no day lies between them\n";
    exitCode = course::kExitUsage;
    return std::nullopt;
  }
  if (!course::OpenDataDirOrSay(data, kProgram, exitCode)) return std::nullopt;
  std::optional<ClassResults> results;
  if (options.student.empty()) {
    results = ReadClassResults(data);
  } else {
    results = ReadStudentResults(data, options.student);
    if (!results) {
      std::cerr << kProgram << ": no student signs on as \"" << options.student << "\"\n";
      exitCode = course::kExitProblems;
      return results;
    }
  }
  std::optional<std::int64_t> from, until;
  if (!options.since.empty()) from = LocalDayStart(options.since);
  if (!options.until.empty()) until = LocalDayStart(options.until, 1);
  KeepSavedWithin(*results, from, until);
  if (from || until) {
    const bool any = std::any_of(results->students.begin(), results->students.end(),
                                 [](const StudentResults& student) { return !student.tests.empty(); });
    if (!any) results->notes.push_back("no saved test falls in the window (" + WindowText(options) + ")");
  }
  return results;
}

// Damage found while reading goes to stderr after the output, and makes
// the run end with the problems' exit code; notes only go to stderr.
void Finish(const ClassResults& results, int& exitCode) {
  for (const std::string& note : results.notes) std::cerr << kProgram << ": " << note << '\n';
  for (const std::string& problem : results.problems) std::cerr << kProgram << ": " << problem << '\n';
  exitCode = results.problems.empty() ? course::kExitOk : course::kExitProblems;
}

// The heading of the report on the data directory dir: the course is
// named by its directory, and the time is the local time now.
ReportHeading HeadingFor(const std::string& dir) {
  ReportHeading heading;
  const std::filesystem::path where = std::filesystem::absolute(dir).lexically_normal();
  heading.where = where.string();
  if (heading.where.size() > 1 && heading.where.back() == '/') heading.where.pop_back();
  heading.course = std::filesystem::path(heading.where).filename().string();
  if (heading.course.empty()) heading.course = heading.where;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char made[32] = "";
  if (::localtime_r(&now, &local) != nullptr) std::strftime(made, sizeof made, "%Y-%m-%d %H:%M", &local);
  heading.made = made;
  return heading;
}

bool SameDirectory(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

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

}  // namespace

void AddExportCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ReadOptions>();
  auto format = std::make_shared<std::string>("csv");
  AddReadOptions(app, *options);
  app.add_option("--format", *format, "csv (the default) or json")->check(CLI::IsMember({"csv", "json"}));
  app.callback([&app, options, format, &exitCode] {
    if (app.get_subcommands().size() > 0) return;
    if (options->dir.empty()) throw CLI::RequiredError("DATADIR");
    course::DataDir data(options->dir);
    const std::optional<ClassResults> results = Read(*options, data, exitCode);
    if (!results) return;
    if (*format == "json") {
      WriteJson(std::cout, *results);
    } else {
      WriteCsv(std::cout, *results);
    }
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
    course::DataDir data(options->dir);
    const std::optional<ClassResults> results = Read(*options, data, exitCode);
    if (!results) return;
    WriteSummaryTable(std::cout, *results);
    std::cout << '\n';
    for (const course::FileFill& fill : results->fill) std::cout << course::FillLine(fill) << '\n';
    std::cout.flush();
    course::WarnOfFill(std::cerr, kProgram, results->fill);
    Finish(*results, exitCode);
  });
}

void AddItemsCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ReadOptions>();
  auto section = std::make_shared<std::string>();
  auto attempts = std::make_shared<std::string>("first");
  auto format = std::make_shared<std::string>();
  CLI::App* sub = app.add_subcommand("items",
                                     "Question analysis per section: facility, choices, discrimination and "
                                     "flags for every question, and the "
                                     "section's reliability.");
  AddReadOptions(*sub, *options);
  sub->get_option("DATADIR")->required();
  sub->add_option("--section", *section, "only the section of this key");
  AddAttemptsOption(*sub, *attempts);
  sub->add_option("--format", *format,
                  "text (the default on a terminal), csv (the default otherwise) or json")
      ->check(CLI::IsMember({"text", "csv", "json"}));
  sub->callback([options, section, attempts, format, &exitCode] {
    course::DataDir data(options->dir);
    std::optional<ClassResults> results = Read(*options, data, exitCode);
    if (!results) return;
    const Attempts which = kAttempts.at(*attempts);
    const ClassAnalysis analysis = AnalyseClass(data, *results, *section, which);
    if (!section->empty() && analysis.sections.empty() && results->problems.empty()) {
      std::cerr << kProgram << ": the data disk has no section \"" << *section << "\"\n";
      exitCode = course::kExitProblems;
      return;
    }
    // A table for a person at a terminal; piped or redirected, rows for a program.
    const std::optional<std::size_t> columns = TerminalColumns();
    const std::string chosen = !format->empty() ? *format : columns ? "text" : "csv";
    if (chosen == "json") {
      WriteItemsJson(std::cout, *results, analysis.sections);
    } else if (chosen == "csv") {
      WriteItemsCsv(std::cout, *results, analysis.sections);
    } else {
      WriteItemsText(std::cout, *results, analysis.sections, which, columns);
    }
    std::cout.flush();
    Finish(*results, exitCode);
  });
}

void AddReportCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ReadOptions>();
  auto output = std::make_shared<std::string>();
  auto attempts = std::make_shared<std::string>("first");
  CLI::App* sub = app.add_subcommand(
      "report", "Write the class report, a self-contained HTML page with charts, to the file given with -o.");
  AddReadOptions(*sub, *options);
  sub->get_option("DATADIR")->required();
  sub->add_option("-o,--output", *output, "the HTML file to write")->required();
  AddAttemptsOption(*sub, *attempts);
  sub->callback([options, output, attempts, &exitCode] {
    const std::filesystem::path target = std::filesystem::absolute(*output);
    if (SameDirectory(target.parent_path(), options->dir)) {
      std::cerr << kProgram << ": " << *output << ": the report cannot go into the data directory, which "
                << kProgram << " never changes\n";
      exitCode = course::kExitUsage;
      return;
    }
    course::DataDir data(options->dir);
    std::optional<ClassResults> results = Read(*options, data, exitCode);
    if (!results) return;
    const Attempts which = kAttempts.at(*attempts);
    const ClassAnalysis analysis = AnalyseClass(data, *results, "", which);
    if (const std::optional<std::string> problem =
            WriteOutputFile(*output, HtmlReport(*results, analysis, which, HeadingFor(options->dir)))) {
      std::cerr << kProgram << ": " << *problem << '\n';
      exitCode = course::kExitDataError;
      return;
    }
    Finish(*results, exitCode);
  });
}

std::string ClassReportPage(course::DataDir& data, ClassResults& results, const std::string& dir) {
  const ClassAnalysis analysis = AnalyseClass(data, results, "", Attempts::kFirst);
  return HtmlReport(results, analysis, Attempts::kFirst, HeadingFor(dir));
}

}  // namespace qeb::results_export

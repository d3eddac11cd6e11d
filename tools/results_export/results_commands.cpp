/*
 * Runs the commands of qeb-results: each reads the saved tests through ReadResults, writes its
 * output to out, then tells the read's notes and problems on err through TellReadNotes, whose
 * result is the exit code. Every command body runs inside Guarded, which turns an I/O error while
 * reading into a message and the data-error code. The report commands go through ReportPage, which
 * reads, analyses every section and builds the page under a heading naming the data directory and
 * the time now. ReadResults checks the day window before it opens the data directory, then reads
 * the class or one student and keeps only tests within the window.
 */
#include "results_commands.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "class_analysis.h"
#include "html_report.h"
#include "item_report.h"
#include "local_time.h"
#include "output_file.h"
#include "platform/io_error.h"
#include "question_analysis.h"
#include "results_export.h"
#include "results_reader.h"
#include "section_summary.h"
#include "shared/tool_exit_codes.h"

namespace qeb::results_export {

namespace {

constexpr const char* kProgram = "qeb-results";

// The days of since and until in words: "saved on 2020-01-01 or earlier".
std::string WindowText(const ReadRequest& request) {
  // Called only with a bound set, so when since is empty until is not.
  if (request.since.empty()) return "saved on " + request.until + " or earlier";
  if (request.until.empty()) return "saved on " + request.since + " or later";
  return "saved from " + request.since + " to " + request.until;
}

// The heading of the report on the data directory dir (an absolute host
// path): the course is named by its directory, and the time is clock's
// local time now.
ReportHeading HeadingFor(const std::string& dir, platform::Clock& clock) {
  ReportHeading heading;
  // Normalising keeps a trailing separator, as "/data/biology/" stays so; popping it makes
  // "biology" the filename, while the root "/" keeps its separator, has no filename and so names
  // the course itself.
  heading.where = std::filesystem::path(dir).lexically_normal().string();
  if (heading.where.size() > 1 && heading.where.back() == '/') heading.where.pop_back();
  heading.course = std::filesystem::path(heading.where).filename().string();
  if (heading.course.empty()) heading.course = heading.where;
  const std::time_t now = static_cast<std::time_t>(clock.UtcSeconds());
  std::tm local{};
  char made[32] = "";
  // When localtime_r fails, made stays empty and the heading has no time; "YYYY-MM-DD HH:MM" is 16
  // characters and fits the buffer.
  if (::localtime_r(&now, &local) != nullptr) std::strftime(made, sizeof made, "%Y-%m-%d %H:%M", &local);
  heading.made = made;
  return heading;
}

// A command's run: an I/O error while reading the data ends it with the
// report on err and the data-error exit code.
template <typename Command>
int Guarded(std::ostream& err, Command command) {
  // Only IoError is caught; any other exception leaves the command.
  try {
    return command();
  } catch (const platform::IoError& e) {
    err << kProgram << ": " << e.Report() << "\n";
    return course::kExitDataError;
  }
}

// The class report page of a request, with the results it was made from;
// none once the reason is in err and exitCode.
std::optional<std::string> ReportPage(platform::FileSystem& disk, platform::Clock& clock,
                                      const ReportRequest& request, ClassResults& results, std::ostream& err,
                                      int& exitCode) {
  // The host path is only for the heading; results is filled through the reference so the caller
  // can tell its notes after the page is written.
  const std::string dir = course::HostPath(disk, request.read.dataDir);
  course::DataDir data(disk, request.read.dataDir);
  std::optional<ClassResults> read = ReadResults(data, request.read, err, exitCode);
  if (!read) return std::nullopt;
  results = std::move(*read);
  // The empty section asks for every section with saved tests, as ItemsRequest's section
  // describes.
  const ClassAnalysis analysis = AnalyseClass(data, results, "", request.attempts);
  return HtmlReport(results, analysis, request.attempts, HeadingFor(dir, clock));
}

}  // namespace

std::string DayProblem(const std::string& text) {
  return LocalDayStart(text) ? std::string() : "a day is written YYYY-MM-DD, such as 2026-05-28";
}

std::optional<ClassResults> ReadResults(course::DataDir& data, const ReadRequest& request, std::ostream& err,
                                        int& exitCode) {
  // Days written YYYY-MM-DD compare as their texts do.
  if (!request.since.empty() && !request.until.empty() && request.since > request.until) {
    // For example --since 2026-06-01 --until 2026-05-01 is a usage error, found before the data
    // directory is opened.
    err << kProgram << ": --since " << request.since << " comes after --until " << request.until
        << ": no day lies between them\n";
    exitCode = course::kExitUsage;
    return std::nullopt;
  }
  if (!course::OpenDataDirOrSay(data, kProgram, exitCode, err)) return std::nullopt;
  std::optional<ClassResults> results;
  // An empty student reads the whole class; a name no student signs on as ends the read with the
  // problems code, not the usage one.
  if (request.student.empty()) {
    results = ReadClassResults(data);
  } else {
    results = ReadStudentResults(data, request.student);
    if (!results) {
      err << kProgram << ": no student signs on as \"" << request.student << "\"\n";
      exitCode = course::kExitProblems;
      return results;
    }
  }
  // Each bound stays none when its day is empty, leaving that side of KeepSavedWithin open.
  std::optional<std::int64_t> from, until;
  if (!request.since.empty()) from = LocalDayStart(request.since);
  if (!request.until.empty()) until = LocalDayStart(request.until, 1);
  KeepSavedWithin(*results, from, until);
  // An empty window goes into the notes, not the problems, so it is told on err without changing
  // the exit code.
  if (from || until) {
    const bool any = std::any_of(results->students.begin(), results->students.end(),
                                 [](const StudentResults& student) { return !student.tests.empty(); });
    if (!any) results->notes.push_back("no saved test falls in the window (" + WindowText(request) + ")");
  }
  return results;
}

int TellReadNotes(const ClassResults& results, std::ostream& err) {
  for (const std::string& note : results.notes) err << kProgram << ": " << note << '\n';
  for (const std::string& problem : results.problems) err << kProgram << ": " << problem << '\n';
  // Notes come before problems, and only problems make the code non-zero.
  return results.problems.empty() ? course::kExitOk : course::kExitProblems;
}

int WriteRows(platform::FileSystem& disk, const RowsRequest& request, std::ostream& out, std::ostream& err) {
  return Guarded(err, [&] {
    int exitCode = course::kExitOk;
    course::DataDir data(disk, request.read.dataDir);
    const std::optional<ClassResults> results = ReadResults(data, request.read, err, exitCode);
    if (!results) return exitCode;
    if (request.format == RowsFormat::kJson) {
      WriteJson(out, *results);
    } else {
      WriteCsv(out, *results);
    }
    // Flushing before TellReadNotes puts all of out through before the messages reach err.
    out.flush();
    return TellReadNotes(*results, err);
  });
}

int WriteSummary(platform::FileSystem& disk, const ReadRequest& request, std::ostream& out,
                 std::ostream& err) {
  return Guarded(err, [&] {
    int exitCode = course::kExitOk;
    course::DataDir data(disk, request.dataDir);
    const std::optional<ClassResults> results = ReadResults(data, request, err, exitCode);
    if (!results) return exitCode;
    WriteSummaryTable(out, *results);
    out << '\n';
    // After a blank line, a line per file's fill; the warning about it goes to err only after out
    // is flushed.
    for (const course::FileFill& fill : results->fill) out << course::FillLine(fill) << '\n';
    out.flush();
    course::WarnOfFill(err, kProgram, results->fill);
    return TellReadNotes(*results, err);
  });
}

int WriteItems(platform::FileSystem& disk, const ItemsRequest& request, std::ostream& out,
               std::ostream& err) {
  return Guarded(err, [&] {
    int exitCode = course::kExitOk;
    course::DataDir data(disk, request.read.dataDir);
    std::optional<ClassResults> results = ReadResults(data, request.read, err, exitCode);
    if (!results) return exitCode;
    const ClassAnalysis analysis = AnalyseClass(data, *results, request.section, request.attempts);
    // An unknown section is reported only when the read found no problems; otherwise TellReadNotes
    // tells those problems after an empty output.
    if (!request.section.empty() && analysis.sections.empty() && results->problems.empty()) {
      err << kProgram << ": the data disk has no section \"" << request.section << "\"\n";
      return course::kExitProblems;
    }
    // The table by default wherever it goes (a pager, a file): rows for a
    // program only when asked for.
    const ItemsFormat format = request.format.value_or(ItemsFormat::kText);
    if (format == ItemsFormat::kJson) {
      WriteItemsJson(out, *results, analysis.sections);
    } else if (format == ItemsFormat::kCsv) {
      WriteItemsCsv(out, *results, analysis.sections);
    } else {
      WriteItemsText(out, *results, analysis.sections, request.attempts, request.terminalColumns);
    }
    out.flush();
    return TellReadNotes(*results, err);
  });
}

int WriteReport(platform::FileSystem& disk, platform::Clock& clock, const ReportRequest& request,
                std::ostream& out, std::ostream& err) {
  return Guarded(err, [&] {
    int exitCode = course::kExitOk;
    ClassResults results;
    const std::optional<std::string> page = ReportPage(disk, clock, request, results, err, exitCode);
    if (!page) return exitCode;
    out << *page;
    out.flush();
    return TellReadNotes(results, err);
  });
}

int WriteReportFile(platform::FileSystem& disk, platform::Clock& clock, const ReportRequest& request,
                    const std::string& outputFile, std::ostream& err) {
  // The check runs before anything is read; with the error_code overload, a parent that does not
  // exist gives false instead of throwing.
  const std::filesystem::path target(course::HostPath(disk, outputFile));
  std::error_code error;
  if (std::filesystem::equivalent(target.parent_path(), course::HostPath(disk, request.read.dataDir),
                                  error)) {
    err << kProgram << ": " << outputFile << ": the report cannot go into the data directory, which "
        << kProgram << " never changes\n";
    return course::kExitUsage;
  }
  return Guarded(err, [&] {
    int exitCode = course::kExitOk;
    ClassResults results;
    const std::optional<std::string> page = ReportPage(disk, clock, request, results, err, exitCode);
    if (!page) return exitCode;
    // A failed write gives the data-error code, and the read's notes are then not told.
    if (const std::optional<std::string> problem = WriteOutputFile(disk, outputFile, *page)) {
      err << kProgram << ": " << *problem << '\n';
      return course::kExitDataError;
    }
    return TellReadNotes(results, err);
  });
}

std::string ClassReportPage(course::DataDir& data, ClassResults& results, const std::string& dir,
                            platform::Clock& clock) {
  // Not inside Guarded: an I/O error while reading or analysing reaches the caller, and the
  // attempts counted are always the first ones.
  const ClassAnalysis analysis = AnalyseClass(data, results, "", Attempts::kFirst);
  return HtmlReport(results, analysis, Attempts::kFirst, HeadingFor(dir, clock));
}

}  // namespace qeb::results_export

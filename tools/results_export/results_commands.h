// The commands of qeb-results as a program or a server calls them: each
// takes its request (the options of its command line), the disk it reads
// through (relative paths start at the disk's current directory), and the
// streams its output and its messages go to, and returns the tool's exit
// code (shared/tool_exit_codes.h). The bytes written to out are the whole
// download: a page serves exactly what the command line writes.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "class_results.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "shared/data_dir.h"
#include "test_selection.h"

namespace qeb::results_export {

// Which saved tests a command reads.
struct ReadRequest {
  std::string dataDir;
  std::string student = {};  // empty: the whole class
  std::string since = {};    // "YYYY-MM-DD", empty: no bound
  std::string until = {};
};

// Why text is no day as since and until take it; empty when it is one.
std::string DayProblem(const std::string& text);

// The class, or the one student asked for, with the tests saved within the
// days asked for, read from data (opened here; data's directory is the
// request's). None once the reason is in err and exitCode; notes and
// problems found on the way stay in the results for the caller to tell
// (TellReadNotes).
std::optional<ClassResults> ReadResults(course::DataDir& data, const ReadRequest& request, std::ostream& err,
                                        int& exitCode);
// The notes and problems of a read on err; the exit code they make.
int TellReadNotes(const ClassResults& results, std::ostream& err);

enum class RowsFormat { kCsv, kJson };

struct RowsRequest {
  ReadRequest read;
  RowsFormat format = RowsFormat::kCsv;
};

// "qeb-results DATADIR": one row per saved test (results.csv, results.json).
int WriteRows(platform::FileSystem& disk, const RowsRequest& request, std::ostream& out, std::ostream& err);

// "qeb-results summary": a row per section, then how full the files are.
int WriteSummary(platform::FileSystem& disk, const ReadRequest& request, std::ostream& out,
                 std::ostream& err);

enum class ItemsFormat { kText, kCsv, kJson };

struct ItemsRequest {
  ReadRequest read;
  std::string section = {};  // empty: every section with saved tests
  Attempts attempts = Attempts::kFirst;
  // None: the text table, wherever out goes.
  std::optional<ItemsFormat> format = std::nullopt;
  // The width of the terminal out goes to, which the text table fits; none
  // for a file, a pipe or a page (the table's lines are then as long as
  // they need).
  std::optional<std::size_t> terminalColumns = std::nullopt;
};

// "qeb-results items": the question analysis (items.csv, items.json, the text table).
int WriteItems(platform::FileSystem& disk, const ItemsRequest& request, std::ostream& out, std::ostream& err);

struct ReportRequest {
  ReadRequest read;
  Attempts attempts = Attempts::kFirst;
};

// The class report page on out, made now by clock's time.
int WriteReport(platform::FileSystem& disk, platform::Clock& clock, const ReportRequest& request,
                std::ostream& out, std::ostream& err);
// "qeb-results report -o FILE": the same page into the file outputFile,
// which may not lie in the data directory.
int WriteReportFile(platform::FileSystem& disk, platform::Clock& clock, const ReportRequest& request,
                    const std::string& outputFile, std::ostream& err);

// The class report page of results, read from data, the data directory
// dir, as the report command writes it with its default attempts; the
// question analysis adds its problems to results.
std::string ClassReportPage(course::DataDir& data, ClassResults& results, const std::string& dir,
                            platform::Clock& clock);

}  // namespace qeb::results_export

// The commands of qeb-results. Each adds itself to the application; its
// callback leaves the process exit code in exitCode.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "class_results.h"
#include "shared/data_dir.h"

namespace qeb::results_export {

// "qeb-results DATADIR [--student NAME] [--format csv|json]" on the
// application itself.
void AddExportCommand(CLI::App& app, int& exitCode);
void AddSummaryCommand(CLI::App& app, int& exitCode);
void AddItemsCommand(CLI::App& app, int& exitCode);
void AddReportCommand(CLI::App& app, int& exitCode);

// The class report page of results, read from data, the data directory
// dir, as the report command writes it with its default attempts; the
// question analysis adds its problems to results.
std::string ClassReportPage(course::DataDir& data, ClassResults& results, const std::string& dir);

}  // namespace qeb::results_export

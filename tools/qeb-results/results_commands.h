// The commands of qeb-results. Each adds itself to the application; its
// callback leaves the process exit code in exitCode.
#pragma once

#include <CLI/CLI.hpp>

namespace qeb::results_export {

// "qeb-results DATADIR [--student NAME] [--format csv|json]" on the
// application itself.
void AddExportCommand(CLI::App& app, int& exitCode);
void AddSummaryCommand(CLI::App& app, int& exitCode);
void AddItemsCommand(CLI::App& app, int& exitCode);
void AddReportCommand(CLI::App& app, int& exitCode);

}  // namespace qeb::results_export

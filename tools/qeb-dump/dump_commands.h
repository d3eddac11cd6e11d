// The sub-commands of qeb-dump. Each adds itself to the application; its
// callback leaves the process exit code in exitCode.
#pragma once

#include <CLI/CLI.hpp>

namespace qeb::dump {

// Exit codes shared by every sub-command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNotFound = 1;  // item not found, or problems found by check
inline constexpr int kExitUsage = 2;
inline constexpr int kExitDataError = 3;  // the data cannot be read

void AddBanksCommand(CLI::App& app, int& exitCode);
void AddKeysCommand(CLI::App& app, int& exitCode);
void AddItemCommand(CLI::App& app, int& exitCode);
void AddCheckCommand(CLI::App& app, int& exitCode);
// "qeb-dump --source DATADIR OUTDIR", handled before the sub-commands.
int RunSourceExport(int argc, char** argv);

}  // namespace qeb::dump

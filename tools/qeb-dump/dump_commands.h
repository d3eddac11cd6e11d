// The sub-commands of qeb-dump. Each adds itself to the application; its
// callback leaves the process exit code in exitCode.
#pragma once

#include <CLI/CLI.hpp>

#include "shared/tool_exit_codes.h"

namespace qeb::dump {

// Exit codes shared by every sub-command.
using course::kExitDataError;
using course::kExitOk;
using course::kExitUsage;
inline constexpr int kExitNotFound = course::kExitProblems;  // item not found, or problems found by check

void AddBanksCommand(CLI::App& app, int& exitCode);
void AddKeysCommand(CLI::App& app, int& exitCode);
void AddItemCommand(CLI::App& app, int& exitCode);
void AddCheckCommand(CLI::App& app, int& exitCode);
// "qeb-dump --source DATADIR OUTDIR", handled before the sub-commands.
int RunSourceExport(int argc, char** argv);

}  // namespace qeb::dump

// The command-line run every data-directory tool shares: parse, run the
// chosen command, and map what went wrong to the shared exit codes.
#pragma once

#include <CLI/CLI.hpp>
#include <string_view>

namespace qeb::course {

// Parses argv with app, whose commands leave their exit code in
// commandExitCode. Returns that code; 0 after help, kExitUsage for a usage
// error, kExitDataError (with the report on stderr after program's name)
// for an I/O error while reading the data.
int RunCommandLine(CLI::App& app, int argc, char** argv, std::string_view program,
                   const int& commandExitCode);

}  // namespace qeb::course

/*
 * Wraps CLI11 parsing, during which the chosen command runs and leaves its code in
 * commandExitCode. Help and version requests go through app.exit.
 */
#include "shared/tool_command_line.h"

#include <iostream>

#include "platform/io_error.h"
#include "shared/tool_exit_codes.h"

namespace qeb::course {

int RunCommandLine(CLI::App& app, int argc, char** argv, std::string_view program,
                   const int& commandExitCode) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the parse error, but its code is discarded so that every parse error maps to
    // kExitUsage.
    app.exit(e);
    return kExitUsage;
  } catch (const platform::IoError& e) {
    std::cerr << program << ": " << e.Report() << "\n";
    return kExitDataError;
  }
  return commandExitCode;
}

}  // namespace qeb::course

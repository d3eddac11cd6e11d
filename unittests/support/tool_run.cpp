/*
 * Builds a shell command that runs tools/<tool> from the build tree under the fixed time zone,
 * with stderr sent into the scratch file. It reads all of stdout through popen and turns the wait
 * status into an exit code.
 */
#include "support/tool_run.h"

#include <sys/wait.h>

#include <cstdio>

namespace qeb::support {

namespace {

// Single quotes stop the shell from expanding anything; an embedded quote closes the string, adds
// an escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

ToolRun RunTool(const std::string& tool, const ScratchDir& scratch, const std::vector<std::string>& args) {
  std::string command =
      "TZ=" + Quote(kToolZone) + " " + Quote(std::string(QEB_BINARY_DIR) + "/tools/" + tool);
  for (const std::string& arg : args) command += " " + Quote(arg);
  command += " 2>" + Quote(scratch.PathOf("stderr.txt"));
  ToolRun result;
  FILE* pipe = popen(command.c_str(), "r");
  // If popen fails, the result keeps exitCode -1 and empty out and err.
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, n);
  const int status = pclose(pipe);
  // A tool ended by a signal reports -1, as ToolRun documents.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = scratch.ReadFile("stderr.txt");
  return result;
}

}  // namespace qeb::support

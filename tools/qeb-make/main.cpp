// qeb-make: compiles a course source directory (course.toml and Aiken, GIFT
// or Moodle XML question files) into the data directory the program reads.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "platform/file_system.h"
#include "rebuild/course_update.h"
#include "shared/tool_exit_codes.h"

int main(int argc, char** argv) {
  CLI::App app{"Compiles a course source directory into a data directory for qeb."};
  app.set_version_flag("--version", std::string("qeb-make ") + QEB_VERSION);
  app.footer(
      "A chapter's question file is read by its name: .gift as GIFT, .xml as Moodle XML, any other as\n"
      "Aiken. The course format is described in docs/course-format.md and in man qeb-make.");
  qeb::rebuild::UpdateRequest request;
  app.add_option("SOURCE", request.sourceDir, "course directory holding course.toml")
      ->required()
      ->check(CLI::ExistingDirectory);
  app.add_option("OUTDIR", request.dataDir, "data directory to write (created or updated)")->required();
  app.add_flag("-q,--quiet", request.quiet, "print only warnings and errors");
  app.add_option("--plain-text", request.plainTextFile,
                 "also write the items' lines as plain text to this file (to compare sizes)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and the version end well; a mistaken command line ends with the
    // usage code that every tool gives.
    const int code = app.exit(e);
    return code == 0 ? qeb::course::kExitOk : qeb::course::kExitUsage;
  }
  qeb::platform::FileSystem disk(std::filesystem::current_path().string());
  return qeb::rebuild::RunUpdate(disk, request, std::cout, std::cerr);
}

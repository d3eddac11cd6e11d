// qeb-dump --source DATADIR OUTDIR: writes a data directory back out as
// course source (course.toml and Aiken or GIFT files) that qeb-make
// compiles again; GIFT files also go into learning-management systems.
#include <CLI/CLI.hpp>
#include <iostream>

#include "course/course_writer.h"
#include "dump_commands.h"
#include "shared/data_dir_reader.h"
#include "shared/tool_command_line.h"

namespace qeb::dump {

int RunSourceExport(int argc, char** argv) {
  CLI::App app{"Write a data directory back out as course source for qeb-make."};
  bool source = false;
  std::string dataDir;
  std::string outDir;
  app.add_flag("--source", source, "export the course source")->required();
  app.add_option("DATADIR", dataDir, "data directory to read")->required()->check(CLI::ExistingDirectory);
  app.add_option("OUTDIR", outDir, "directory for course.toml and the question files")->required();
  std::string format = "aiken";
  app.add_option("--format", format, "format of the question files: aiken (default) or gift")
      ->check(CLI::IsMember({"aiken", "gift"}));
  int exitCode = kExitOk;
  app.callback([&] {
    course::Diagnostics diag;
    const course::Course course = course::ReadDataDirectory(dataDir, diag);
    if (!diag.Failed())
      course::WriteCourseSource(
          course, outDir, diag,
          format == "gift" ? course::QuestionFormat::kGift : course::QuestionFormat::kAiken);
    for (const auto& w : diag.warnings) std::cerr << course::FormatDiagnostic(w, "warning") << '\n';
    for (const auto& e : diag.errors) std::cerr << course::FormatDiagnostic(e, "error") << '\n';
    exitCode = diag.Failed() ? kExitDataError : kExitOk;
  });
  return course::RunCommandLine(app, argc, argv, "qeb-dump", exitCode);
}

}  // namespace qeb::dump

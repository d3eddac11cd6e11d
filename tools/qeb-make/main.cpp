// qeb-make: compiles a course source directory (course.toml and Aiken, GIFT
// or Moodle XML question files) into the data directory the program reads.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "course/course_build.h"
#include "rebuild/rebuild_report.h"
#include "rebuild/replaced_versions.h"
#include "shared/tool_exit_codes.h"
#include "shared/whole_file.h"

int main(int argc, char** argv) {
  CLI::App app{"Compiles a course source directory into a data directory for qeb."};
  app.set_version_flag("--version", std::string("qeb-make ") + QEB_VERSION);
  app.footer(
      "A chapter's question file is read by its name: .gift as GIFT, .xml as Moodle XML, any other as\n"
      "Aiken. The course format is described in docs/course-format.md and in man qeb-make.");
  std::string source;
  std::string outDir;
  bool quiet = false;
  app.add_option("SOURCE", source, "course directory holding course.toml")
      ->required()
      ->check(CLI::ExistingDirectory);
  app.add_option("OUTDIR", outDir, "data directory to write (created or updated)")->required();
  std::string plainText;
  app.add_flag("-q,--quiet", quiet, "print only warnings and errors");
  app.add_option("--plain-text", plainText,
                 "also write the items' lines as plain text to this file (to compare sizes)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and the version end well; a mistaken command line ends with the
    // usage code that every tool gives.
    const int code = app.exit(e);
    return code == 0 ? qeb::course::kExitOk : qeb::course::kExitUsage;
  }

  qeb::course::Diagnostics diag;
  qeb::course::BuildFigures figures;
  figures.keepText = !plainText.empty();
  // A directory with saved tests is read as it is before the build, to
  // tell the teacher afterwards what the new course does to them.
  const qeb::course::SavedSections before = qeb::course::ReadSavedSections(outDir);
  const bool built = qeb::course::BuildCourse(source, outDir, diag, figures);
  for (const auto& w : diag.warnings) std::cerr << qeb::course::FormatDiagnostic(w, "warning") << '\n';
  for (const auto& e : diag.errors) std::cerr << qeb::course::FormatDiagnostic(e, "error") << '\n';
  if (!built) {
    std::cerr << "qeb-make: nothing written (" << diag.errors.size() << " error"
              << (diag.errors.size() == 1 ? "" : "s") << ")\n";
    return qeb::course::kExitProblems;
  }
  if (!plainText.empty()) {
    qeb::platform::FileSystem files(std::filesystem::current_path().string());
    if (const int e = qeb::course::WriteWholeFile(files, plainText, figures.text)) {
      std::cerr << "qeb-make: " << qeb::course::DescribeFileError("cannot write " + plainText, e) << '\n';
      return 1;
    }
  }
  if (!quiet) {
    std::cout << "qeb-make: " << figures.items << " items written to " << outDir << "; text "
              << figures.textBytes << " bytes, banks " << figures.bankBytes << " bytes";
    if (figures.textBytes > 0) std::cout << " (" << (100 * figures.bankBytes / figures.textBytes) << "%)";
    std::cout << '\n';
    for (const auto& chapter : figures.chapters)
      std::cout << "qeb-make:   " << chapter.test << " / " << chapter.chapter << ": " << chapter.questions
                << (chapter.questions == 1 ? " question\n" : " questions\n");
    if (figures.studentsKept > 0)
      std::cout << "qeb-make: kept the keys of " << figures.studentsKept << " students\n";
  }
  if (const std::string problem = qeb::course::RecordReplacedVersions(before, outDir); !problem.empty())
    std::cerr << "qeb-make: warning: " << problem
              << "; the tests saved before this rebuild are followed by position where that is safe\n";
  for (const std::string& line : qeb::course::RebuildChanges(before, outDir))
    std::cout << "qeb-make: " << line << '\n';
  return 0;
}

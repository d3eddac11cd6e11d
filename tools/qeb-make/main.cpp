// qeb-make: compiles a course source directory (course.toml and Aiken
// question files) into the data directory the program reads.
#include <CLI/CLI.hpp>
#include <iostream>

#include "course/course_build.h"
#include "course/plain_text_export.h"

int main(int argc, char** argv) {
  CLI::App app{"Compiles a course source directory into a data directory for qeb."};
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
  CLI11_PARSE(app, argc, argv);

  qeb::course::Diagnostics diag;
  qeb::course::BuildFigures figures;
  figures.keepText = !plainText.empty();
  const bool built = qeb::course::BuildCourse(source, outDir, diag, figures);
  for (const auto& w : diag.warnings) std::cerr << qeb::course::FormatDiagnostic(w, "warning") << '\n';
  for (const auto& e : diag.errors) std::cerr << qeb::course::FormatDiagnostic(e, "error") << '\n';
  if (!built) {
    std::cerr << "qeb-make: nothing written (" << diag.errors.size() << " error"
              << (diag.errors.size() == 1 ? "" : "s") << ")\n";
    return 1;
  }
  if (!plainText.empty()) {
    if (const std::string problem = qeb::course::WritePlainText(plainText, figures.text); !problem.empty()) {
      std::cerr << "qeb-make: the data directory is written, but not the plain text: " << problem << '\n';
      return 1;
    }
  }
  if (!quiet) {
    std::cout << "qeb-make: " << figures.items << " items written to " << outDir << "; text "
              << figures.textBytes << " bytes, banks " << figures.bankBytes << " bytes";
    if (figures.textBytes > 0) std::cout << " (" << (100 * figures.bankBytes / figures.textBytes) << "%)";
    std::cout << '\n';
    if (figures.studentsKept > 0)
      std::cout << "qeb-make: kept the keys of " << figures.studentsKept << " students\n";
  }
  return 0;
}

/*
 * Runs a course rebuild against a data directory and reports on it. PreviewUpdate and UpdateCourse
 * both read the directory's saved tests first. Each then hands BuildCourse a callback that
 * compares those tests with the freshly built files. The preview builds into a scratch directory
 * that it removes afterwards. UpdateCourse builds into the data directory itself, then writes the
 * optional plain text and records the replaced versions. TellUpdate turns the collected
 * UpdateResult into messages and an exit code.
 */
#include "course_update.h"

#include <sstream>

#include "course/course_build.h"
#include "replaced_versions.h"
#include "shared/data_dir.h"
#include "shared/tool_exit_codes.h"
#include "shared/whole_file.h"
#include "shared/work_directory.h"

namespace qeb::rebuild {

namespace {

// Prefix of every line that TellUpdate writes.
constexpr const char* kTool = "qeb-make";

// The saved tests of the data directory, as they are before the build.
SavedSections ReadBefore(const platform::FileSystem& disk, const UpdateRequest& request,
                         UpdateResult& result) {
  std::ostringstream warnings;
  // Warnings are collected in a string stream so they stay in the result and are printed by
  // TellUpdate, not written during the read.
  SavedSections before = ReadSavedSections(disk, request.dataDir, &warnings);
  result.readWarnings = warnings.str();
  return before;
}

}  // namespace

UpdateResult PreviewUpdate(platform::FileSystem& disk, const UpdateRequest& request,
                           const std::string& scratchDir) {
  UpdateResult result;
  const SavedSections before = ReadBefore(disk, request, result);
  const std::string scratch =
      course::MakeWorkDirectory(disk, course::HostPath(disk, scratchDir) + "/.qeb-preview-");
  if (scratch.empty()) {
    result.diag.Error({scratchDir, 0}, "cannot create a working directory in " + scratchDir);
    return result;
  }
  course::BuildCourse(disk, request.sourceDir, scratch + "/course", result.diag, result.figures,
                      [&](platform::FileSystem& built) {
                        result.summary = SummariseRebuild(before, built);
                        return false;
                      });
  // Removed whether or not the build succeeded; built is never set here, so a preview always
  // reports false.
  course::RemoveWorkDirectory(disk, scratch);
  return result;
}

UpdateResult UpdateCourse(platform::FileSystem& disk, const UpdateRequest& request) {
  UpdateResult result;
  // Set before the build, which fills figures, so that the build keeps the plain text only when a
  // file will receive it.
  result.figures.keepText = !request.plainTextFile.empty();
  // A directory with saved tests is read as it is before the build, to
  // tell the teacher what the new course does to them.
  const SavedSections before = ReadBefore(disk, request, result);
  result.built = course::BuildCourse(disk, request.sourceDir, request.dataDir, result.diag, result.figures,
                                     [&](platform::FileSystem& built) {
                                       result.summary = SummariseRebuild(before, built);
                                       return true;
                                     });
  // A failed build returns with its diagnostics and writes neither the plain text nor any
  // versions.
  if (!result.built) return result;
  if (!request.plainTextFile.empty()) {
    if (const int e = course::WriteWholeFile(disk, request.plainTextFile, result.figures.text)) {
      result.plainTextProblem = course::DescribeFileError("cannot write " + request.plainTextFile, e);
      // A plain-text failure returns before the versions are recorded, even though the course is
      // already in place.
      return result;
    }
  }
  // Uses before, read ahead of the build, because the data directory now holds the new course.
  result.versionsProblem = RecordReplacedVersions(before, disk, request.dataDir);
  return result;
}

int TellUpdate(const UpdateResult& result, const UpdateRequest& request, std::ostream& out,
               std::ostream& err) {
  // Reading warnings, build warnings and errors come first on err, so they precede any verdict.
  err << result.readWarnings;
  for (const auto& w : result.diag.warnings) err << course::FormatDiagnostic(w, "warning") << '\n';
  for (const auto& e : result.diag.errors) err << course::FormatDiagnostic(e, "error") << '\n';
  if (!result.built) {
    err << kTool << ": nothing written (" << result.diag.errors.size() << " error"
        << (result.diag.errors.size() == 1 ? "" : "s") << ")\n";
    return course::kExitProblems;
  }
  if (!result.plainTextProblem.empty()) {
    err << kTool << ": " << result.plainTextProblem << '\n';
    return course::kExitProblems;
  }
  const course::BuildFigures& figures = result.figures;
  if (!request.quiet) {
    out << kTool << ": " << figures.items << " items written to " << request.dataDir << "; text "
        << figures.textBytes << " bytes, banks " << figures.bankBytes << " bytes";
    // The integer percentage of banks to text is truncated: 500 bank bytes for 2000 text bytes
    // prints "(25%)"; it is skipped when no text was written, so nothing is divided by zero.
    if (figures.textBytes > 0) out << " (" << (100 * figures.bankBytes / figures.textBytes) << "%)";
    out << '\n';
    for (const auto& chapter : figures.chapters)
      out << kTool << ":   " << chapter.test << " / " << chapter.chapter << ": " << chapter.questions
          << (chapter.questions == 1 ? " question\n" : " questions\n");
    if (figures.studentsKept > 0)
      out << kTool << ": kept the keys of " << figures.studentsKept
          << (figures.studentsKept == 1 ? " student\n" : " students\n");
  }
  // Failing to record versions is only a warning: the exit code stays kExitOk.
  if (!result.versionsProblem.empty())
    err << kTool << ": warning: " << result.versionsProblem
        << "; the tests saved before this rebuild are followed by position where that is safe\n";
  // The summary lines go to out even when quiet is set.
  for (const SectionRebuild& section : result.summary.sections)
    out << kTool << ": " << section.Line() << '\n';
  return course::kExitOk;
}

int RunUpdate(platform::FileSystem& disk, const UpdateRequest& request, std::ostream& out,
              std::ostream& err) {
  return TellUpdate(UpdateCourse(disk, request), request, out, err);
}

}  // namespace qeb::rebuild

/*
 * Runs the compilation in order: read the source, lay it out into a data plan, record each
 * chapter's UTF-8 titles and question count, then write the data directory. An error from reading
 * or layout returns before anything is written.
 */
#include "course/course_build.h"

#include <filesystem>

#include "course/course_reader.h"
#include "platform/cp437.h"
#include "shared/course_layout.h"

namespace qeb::course {

bool BuildCourse(platform::FileSystem& disk, const std::string& sourceDir, const std::string& outDir,
                 Diagnostics& diag, BuildFigures& figures, const BeforeSwap& beforeSwap) {
  const Course course = ReadCourseSource(disk, sourceDir, diag);
  if (diag.Failed()) return false;
  const DataPlan plan = LayOutCourse(course, diag);
  if (diag.Failed()) return false;
  for (const Test& test : course.tests)
    for (const Chapter& chapter : test.chapters)
      figures.chapters.push_back({platform::Cp437ToUtf8(test.title), platform::Cp437ToUtf8(chapter.title),
                                  chapter.questions.size()});
  return WriteDataDirectory(disk, plan, outDir, diag, figures, beforeSwap);
}

bool BuildCourse(const std::string& sourceDir, const std::string& outDir, Diagnostics& diag,
                 BuildFigures& figures) {
  // The disk starts at the process's working directory, so a relative outDir resolves there.
  platform::FileSystem disk(std::filesystem::current_path().string());
  return BuildCourse(disk, sourceDir, outDir, diag, figures);
}

}  // namespace qeb::course

#include "course/course_build.h"

#include <filesystem>

#include "course/course_layout.h"
#include "course/course_reader.h"

namespace qeb::course {

bool BuildCourse(platform::FileSystem& disk, const std::string& sourceDir, const std::string& outDir,
                 Diagnostics& diag, BuildFigures& figures) {
  const Course course = ReadCourseSource(sourceDir, diag);
  if (diag.Failed()) return false;
  const DataPlan plan = LayOutCourse(course, diag);
  if (diag.Failed()) return false;
  return WriteDataDirectory(disk, plan, outDir, diag, figures);
}

bool BuildCourse(const std::string& sourceDir, const std::string& outDir, Diagnostics& diag,
                 BuildFigures& figures) {
  platform::FileSystem disk(std::filesystem::current_path().string());
  return BuildCourse(disk, sourceDir, outDir, diag, figures);
}

}  // namespace qeb::course

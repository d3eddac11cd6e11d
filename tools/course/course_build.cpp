#include "course/course_build.h"

#include "course/course_layout.h"
#include "course/course_reader.h"

namespace qeb::course {

bool BuildCourse(const std::string& sourceDir, const std::string& outDir, Diagnostics& diag,
                 BuildFigures& figures) {
  const Course course = ReadCourseSource(sourceDir, diag);
  if (diag.Failed()) return false;
  const DataPlan plan = LayOutCourse(course, diag);
  if (diag.Failed()) return false;
  return WriteDataDirectory(plan, outDir, diag, figures);
}

}  // namespace qeb::course

// Writes a course as source: "course.toml" and one Aiken file per chapter.
#pragma once

#include <string>

#include "course/course_model.h"
#include "course/diagnostics.h"

namespace qeb::course {

// The chapters' questionFile names say where their questions go.
bool WriteCourseSource(const Course& course, const std::string& outDir, Diagnostics& diag);

}  // namespace qeb::course

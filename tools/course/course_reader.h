// Reads a course source directory: "course.toml" for the tests, chapters
// and texts, and the Aiken files it names for the questions.
#pragma once

#include <string>

#include "shared/course_model.h"
#include "shared/diagnostics.h"

namespace qeb::course {

// Everything that can be read is returned; problems go to diag.
Course ReadCourseSource(const std::string& directory, Diagnostics& diag);

}  // namespace qeb::course

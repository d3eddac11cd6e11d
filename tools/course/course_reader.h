// Reads a course source directory: "course.toml" for the tests, chapters
// and texts, and the Aiken files it names for the questions.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "shared/course_model.h"
#include "shared/diagnostics.h"

namespace qeb::course {

// Everything that can be read is returned; problems go to diag, their
// files named as directory names them. A relative directory starts at the
// process's working directory; in the second form at disk's current
// directory.
Course ReadCourseSource(const std::string& directory, Diagnostics& diag);
Course ReadCourseSource(const platform::FileSystem& disk, const std::string& directory, Diagnostics& diag);

}  // namespace qeb::course

// Reads a data directory back into a course: the tests of its banks, their
// chapters and questions as the program fetches them, and the message and
// prescription texts. Used by "qeb-dump --source".
#pragma once

#include <string>

#include "shared/course_model.h"
#include "shared/diagnostics.h"

namespace qeb::course {

// Question files are named "<bank name>/<nn>-<chapter key>.txt". Problems
// (items that cannot be fetched, lines that would not read back the same)
// are warnings; an unreadable directory is an error.
Course ReadDataDirectory(const std::string& dataDir, Diagnostics& diag);

}  // namespace qeb::course

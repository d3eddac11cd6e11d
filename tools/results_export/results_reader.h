// Reads the saved tests of a class from a data directory opened for
// inspection. Each student's chain of response records is walked from the
// student record; a link that leads nowhere sound ends the walk with a
// problem, and what was read before it is kept. Missing student or
// response files mean that nothing has been saved yet.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "class_results.h"
#include "shared/data_dir.h"

namespace qeb::results_export {

// The name as sign-on stores it for what a user typed (" ann  lee" is
// ANN LEE): words in capitals, one blank between them, in code page 437;
// none when it holds a character the disk cannot.
std::optional<std::string> SignOnName(std::string_view typed);

// Every student in student-file order. I/O errors raise platform::IoError.
ClassResults ReadClassResults(course::DataDir& data);

// Only the student who signs on as name (case and extra blanks do not
// matter: " ann  lee" is ANN LEE), found under that exact key as sign-on
// finds it; none when there is no such student.
std::optional<ClassResults> ReadStudentResults(course::DataDir& data, std::string_view name);

}  // namespace qeb::results_export

// The question names file "QEB~QNM.FIL": which question items of the course
// carry a name the course source gave them (a GIFT ::name::, a Moodle XML
// name, an Aiken KEY: line), as opposed to a key made up from the chapter
// and the question's place in it. qeb-make writes it with the course; the
// program reads it to tell a question's identity (see question_versions.h),
// which must not change when a question is inserted before an unnamed one.
//
// The file (integers little-endian):
//   0   4  marker "QNM1"
//   4   4  n, the number of names
//   8   .. n names, each a length byte (1 to 32) and the item key in code page 437
//   end 4  check: FNV-1a of every byte before it
// A directory without the file, or with one that fails its check, knows no
// names: every question is known by its text, which is never an error.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "platform/file_system.h"

namespace qeb::students {

inline constexpr const char* kQuestionNamesFileName = "QEB~QNM.FIL";

using QuestionNames = std::set<std::string>;  // item keys, code page 437

// The file's bytes for names (keys longer than 32 bytes are left out).
std::string PackQuestionNames(const QuestionNames& names);
// The names the bytes hold; none when they are not a whole file.
std::optional<QuestionNames> UnpackQuestionNames(const std::string& bytes);
// The names of fs's current directory; none when the file is missing,
// unreadable or damaged.
std::optional<QuestionNames> ReadQuestionNames(platform::FileSystem& fs);

}  // namespace qeb::students

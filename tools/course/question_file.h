// A chapter's question file in whichever format its name says: ".gift" is
// GIFT, ".xml" is Moodle XML, anything else is Aiken. A chapter may take only
// the questions of one category of the file, so that one exported question
// bank can feed several chapters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared/course_model.h"
#include "shared/diagnostics.h"

namespace qeb::course {

enum class QuestionFormat { kAiken, kGift, kMoodleXml };

QuestionFormat FormatOfFile(std::string_view fileName);

// The questions of the file (UTF-8 or UTF-16, see source_encoding.h), of
// category (and its subcategories) when it is not empty. categoryPlace is
// where the chapter names the category.
std::vector<Question> ReadQuestionFile(std::string_view content, const std::string& fileName,
                                       const std::string& category, const SourcePlace& categoryPlace,
                                       Diagnostics& diag);

}  // namespace qeb::course

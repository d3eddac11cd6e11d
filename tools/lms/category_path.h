// Question banks file their questions under category paths such as
// "$course$/top/Geography/Rivers"; a chapter names the part it takes.
#pragma once

#include <string_view>

namespace qeb::course {

// True when the components of wanted ("Geography/Rivers") stand one after
// another in the category path, so that a category takes its subcategories
// along; an empty wanted takes every path.
bool CategoryMatches(std::string_view path, std::string_view wanted);

}  // namespace qeb::course

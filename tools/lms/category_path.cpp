/*
 * Splits category paths at '/' into components with surrounding spaces trimmed and empty
 * components dropped. A category matches when wanted's components occur as a consecutive run in
 * the path's. "$course$/top/Geography/Rivers" matches "Geography" and "top / Geography", but not
 * "Rivers/Geography".
 */
#include "lms/category_path.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qeb::course {

namespace {

// The non-empty components of a category path, without surrounding blanks.
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  // Using <= lets the text after the last slash, or a path with no slash, count as a component.
  // "a//b/" gives "a" and "b".
  while (from <= path.size()) {
    std::size_t slash = path.find('/', from);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(from, slash - from);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) parts.emplace_back(part);
    from = slash + 1;
  }
  return parts;
}

}  // namespace

bool CategoryMatches(std::string_view path, std::string_view wanted) {
  const std::vector<std::string> have = Components(path);
  const std::vector<std::string> want = Components(wanted);
  if (want.empty()) return true;
  // The run may stand at any depth, so "Rivers" matches every path with a component called Rivers.
  return std::search(have.begin(), have.end(), want.begin(), want.end()) != have.end();
}

}  // namespace qeb::course

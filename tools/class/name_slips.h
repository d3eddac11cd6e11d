// Names that are likely one student's slips of the keyboard: two names
// that differ by one letter (one changed, added or left out), or where one
// is the other with letters that the keys without a character used to type
// in the name field (the arrows K M H P, Insert R, Delete S, Home G, End O,
// PgUp I, PgDn Q). qeb-class status lists them, for qeb-class merge.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qeb::class_tool {

// Whether the names a and b (UTF-8, as stored) are likely one student's.
bool LikelySlip(const std::string& a, const std::string& b);

// Every pair of names (by index, the smaller first) that is a likely slip,
// in the order of the names.
std::vector<std::pair<std::size_t, std::size_t>> LikelySlips(const std::vector<std::string>& names);

}  // namespace qeb::class_tool

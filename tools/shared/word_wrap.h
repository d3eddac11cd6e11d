// Breaks a line that is too wide at blanks. A line that fits is returned
// unchanged, blanks inside it included, so wrapping twice changes nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qeb::course {

// Pieces of at most width characters; every piece after the first starts
// with indent. nullopt when a word alone is wider than a piece can be.
std::optional<std::vector<std::string>> WrapLine(std::string_view text, std::size_t width,
                                                 std::string_view indent);

}  // namespace qeb::course

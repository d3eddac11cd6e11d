// Tables for the terminal: columns as wide as their widest cell (counted in
// characters, not bytes), two blanks between them, no blanks at a line's end.
#pragma once

#include <string>
#include <vector>

namespace qeb::results_export {

// One line per row; a column whose rightAligned entry is true is padded on
// the left (numbers), the others on the right.
std::vector<std::string> TableLines(const std::vector<std::vector<std::string>>& rows,
                                    const std::vector<bool>& rightAligned);

// Characters on the screen: every code point of the text is one.
std::size_t TextWidth(const std::string& text);

}  // namespace qeb::results_export

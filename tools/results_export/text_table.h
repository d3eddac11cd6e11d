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

// text cut to at most width characters, its last one "…" where it was cut.
std::string CutText(const std::string& text, std::size_t width);

// text in lines of at most width characters, broken at blanks (never
// before a "%"); a word longer than a line is cut where the line ends.
// Lines after the first are hanging characters shorter, for an indent.
std::vector<std::string> WrapText(const std::string& text, std::size_t width, std::size_t hanging = 0);

}  // namespace qeb::results_export

/*
 * Lays out rows of text cells as aligned terminal lines, measuring each cell in decoded characters
 * rather than bytes so the padding stays right for non-ASCII text.
 */
#include "text_table.h"

#include <algorithm>

#include "platform/cp437.h"

namespace qeb::results_export {

std::size_t TextWidth(const std::string& text) {
  std::size_t width = 0;
  // Each loop step counts one character; a byte DecodeUtf8 rejects is stepped over here and still
  // counts as one, so malformed text never stalls the loop.
  for (std::size_t pos = 0; pos < text.size(); ++width)
    if (!platform::DecodeUtf8(text, pos)) ++pos;
  return width;
}

std::vector<std::string> TableLines(const std::vector<std::vector<std::string>>& rows,
                                    const std::vector<bool>& rightAligned) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length: widths grows to fit the longest row, and each column takes the
    // width of its widest cell over all rows.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], TextWidth(row[c]));
  }
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      const std::string pad(widths[c] - TextWidth(row[c]), ' ');
      if (c > 0) line += "  ";
      const bool right = c < rightAligned.size() && rightAligned[c];
      // With widths {3, 2} and the second column right-aligned, {"a","10"} gives "a    10" and
      // {"bbb","5"} gives "bbb   5".
      line += right ? pad + row[c] : row[c] + pad;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace qeb::results_export

/*
 * Measures, cuts and wraps UTF-8 text by characters and lays rows out as aligned terminal columns.
 * TextWidth and BytesOf both walk the text with DecodeUtf8, so widths and cut points agree, and
 * CutText, WrapText and TableLines build on them.
 */
#include "text_table.h"

#include <algorithm>

#include "platform/cp437.h"

namespace qeb::results_export {

std::size_t TextWidth(const std::string& text) {
  std::size_t width = 0;
  for (std::size_t pos = 0; pos < text.size(); ++width)
    if (!platform::DecodeUtf8(text, pos)) ++pos;
  return width;
}

namespace {

// The bytes of text's first characters characters.
std::size_t BytesOf(const std::string& text, std::size_t characters) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < characters && pos < text.size(); ++n) {
    const std::size_t from = pos;
    if (!platform::DecodeUtf8(text, pos)) pos = from + 1;
  }
  return pos;
}

}  // namespace

std::string CutText(const std::string& text, std::size_t width) {
  if (TextWidth(text) <= width) return text;
  if (width == 0) return {};
  // Keeping width minus one characters leaves room for the ellipsis: "Mathematics" at width 5
  // becomes "Math…".
  return text.substr(0, BytesOf(text, width - 1)) + "\u2026";
}

std::vector<std::string> WrapText(const std::string& text, std::size_t width, std::size_t hanging) {
  std::vector<std::string> lines;
  std::string line;
  // The width of the line being filled.
  auto room = [&lines, width, hanging] {
    // When hanging is at least width, the subtraction would wrap around, so later lines keep the
    // full width.
    return lines.empty() || hanging >= width ? width : width - hanging;
  };
  std::size_t from = 0;
  while (from < text.size()) {
    // A unit stays with its number: "54.6 %" is one word.
    std::size_t blank = text.find(' ', from);
    while (blank != std::string::npos && blank + 1 < text.size() && text[blank + 1] == '%')
      blank = text.find(' ', blank + 1);
    std::string word = text.substr(from, blank == std::string::npos ? std::string::npos : blank - from);
    from = blank == std::string::npos ? text.size() : blank + 1;
    // Runs of blanks give empty words, which are skipped.
    if (word.empty()) continue;
    if (!line.empty() && TextWidth(line) + 1 + TextWidth(word) <= room()) {
      line += ' ' + word;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    // Long words are cut into room()-sized pieces, and the room() > 0 test stops an endless loop
    // at width 0. At width 10 with hanging 2, a 20-character word gives 10, then 8, and its last 2
    // characters start the current line.
    while (room() > 0 && TextWidth(word) > room()) {
      const std::size_t cut = BytesOf(word, room());
      lines.push_back(word.substr(0, cut));
      word.erase(0, cut);
    }
    line = std::move(word);
  }
  // Empty text still yields one empty line.
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> TableLines(const std::vector<std::vector<std::string>>& rows,
                                    const std::vector<bool>& rightAligned) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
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
      line += right ? pad + row[c] : row[c] + pad;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace qeb::results_export

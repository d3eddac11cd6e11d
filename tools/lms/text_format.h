// The text formats that question banks mark their texts with, and the plain
// lines each gives: HTML as a browser shows it, Markdown without its marks,
// plain and auto-formatted text line by line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qeb::course {

enum class TextFormat { kMoodle, kHtml, kPlain, kMarkdown };

// "html", "moodle", "plain", "markdown" (GIFT) and "moodle_auto_format",
// "plain_text" (Moodle XML); nullopt for any other name.
std::optional<TextFormat> TextFormatNamed(std::string_view name);

struct FormattedText {
  std::vector<std::string> lines;  // UTF-8, without leading or trailing empty lines
  bool hasFigure = false;
};

FormattedText FormatText(std::string_view text, TextFormat format);

// The lines of a text that must stand on one line (a choice, a note) joined
// with blanks.
std::string JoinOnOneLine(const std::vector<std::string>& lines);

}  // namespace qeb::course

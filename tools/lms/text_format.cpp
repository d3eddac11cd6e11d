/*
 * Turns a question text in one of four formats into plain, trimmed lines, and joins lines for
 * texts that must fit on one line. FormatText picks the path by format: HTML goes through
 * HtmlToText, which also reports whether it met a figure; Markdown goes through MarkdownLines;
 * Moodle auto-format and plain text are only split into trimmed lines. Every path's result then
 * loses its leading and trailing empty lines. TextFormatNamed maps the format names found in
 * question files onto the enum, with nullopt for any name it does not know.
 */
#include "lms/text_format.h"

#include "lms/html_text.h"
#include "shared/text_normalise.h"

namespace qeb::course {

namespace {

std::string Trim(std::string_view text) {
  return TrimLeft(TrimRight(text));
}

// Drops the trailing empty lines first, then counts the leading ones and removes them in a single
// erase; an all-empty vector is already empty after the first loop, so first stays 0.
void DropOuterEmptyLines(std::vector<std::string>& lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
}

// Splits on '\n' alone and trims each piece, so a text with n newlines always gives n+1 lines: ""
// gives one empty line, and "a\n" gives "a" and "".
std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (true) {
    const std::size_t end = text.find('\n', from);
    // At the last piece end is npos, and substr(from, npos) takes the rest of the text; otherwise
    // the length end - from leaves the newline out.
    lines.push_back(Trim(text.substr(from, end == std::string_view::npos ? end : end - from)));
    if (end == std::string_view::npos) return lines;
    from = end + 1;
  }
}

// Each search starts again at the front, so marks that an erase brings together go too: with mark
// "ab", "aabb" loses "ab" at 1 and then the new "ab", leaving "".
void Erase(std::string& text, std::string_view mark) {
  for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, mark.size());
}

// A bullet is '-', '*' or '+' followed by a space; a numbered item is one or more digits, a dot
// and a space, so "12. x" counts while "12.x" and "1." do not.
bool StartsListItem(const std::string& line) {
  if (line.size() > 1 && (line[0] == '-' || line[0] == '*' || line[0] == '+') && line[1] == ' ') return true;
  std::size_t digits = 0;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  return digits > 0 && digits + 1 < line.size() && line[digits] == '.' && line[digits + 1] == ' ';
}

// Lines of a paragraph run together; headings and list items keep their
// own line; emphasis and code marks go.
std::vector<std::string> MarkdownLines(std::string_view text) {
  std::vector<std::string> out;
  // Whether the next plain line is appended to the last output line; true after a paragraph line
  // or a list item, false after a heading or a blank line.
  bool joining = false;
  for (std::string line : Split(text)) {
    if (line.empty()) {
      // A run of blank lines leaves a single empty line between paragraphs, and none at the start
      // of the output.
      if (!out.empty() && !out.back().empty()) out.emplace_back();
      joining = false;
      continue;
    }
    const bool heading = line[0] == '#';
    // "## Title" becomes "Title": the leading '#' marks go, then the blanks after them.
    if (heading) line = TrimLeft(line.substr(line.find_first_not_of('#')));
    Erase(line, "**");
    Erase(line, "__");
    Erase(line, "`");
    // List items are tested after the marks are erased, so "**1.** x" counts as one. An item
    // always opens a new line, while a plain line after it joins it: "- a" then "b" give "- a b".
    if (joining && !heading && !StartsListItem(line)) {
      out.back() += " " + line;
    } else {
      out.push_back(line);
    }
    // A heading never takes the next line into itself.
    joining = !heading;
  }
  return out;
}

}  // namespace

// The caller handles nullopt for a name outside this list.
std::optional<TextFormat> TextFormatNamed(std::string_view name) {
  if (name == "moodle" || name == "moodle_auto_format") return TextFormat::kMoodle;
  if (name == "html") return TextFormat::kHtml;
  if (name == "plain" || name == "plain_text") return TextFormat::kPlain;
  if (name == "markdown") return TextFormat::kMarkdown;
  return std::nullopt;
}

FormattedText FormatText(std::string_view text, TextFormat format) {
  FormattedText out;
  switch (format) {
    // Only the HTML path can set hasFigure; the other formats leave it false.
    case TextFormat::kHtml: {
      HtmlText html = HtmlToText(text);
      out.lines = std::move(html.lines);
      out.hasFigure = html.hasFigure;
      break;
    }
    case TextFormat::kMarkdown: out.lines = MarkdownLines(text); break;
    case TextFormat::kMoodle:
    case TextFormat::kPlain: out.lines = Split(text); break;
  }
  // Applies to every format, so a text of blank lines alone gives no lines at all.
  DropOuterEmptyLines(out.lines);
  return out;
}

// Empty lines are skipped, so they never leave a double blank: {"a", "", "b"} gives "a b", and
// all-empty lines give "".
std::string JoinOnOneLine(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (!out.empty()) out += ' ';
    out += line;
  }
  return out;
}

}  // namespace qeb::course

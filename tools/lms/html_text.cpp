/*
 * Turns an HTML fragment into lines of plain UTF-8 text in one left-to-right pass. HtmlToText
 * reads characters, entities and tags, and feeds each to a LineBuilder that collapses blanks and
 * cuts lines. AppendEntity decodes entities before they reach the builder. Tags are classed by
 * their lower-cased name against fixed tables, and comments and the content of script and style
 * are dropped. Finish then tidies the empty lines, and the result records whether any figure tag
 * was seen.
 */
#include "lms/html_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "platform/cp437.h"
#include "platform/letter_case.h"

namespace qeb::course {

namespace {

// The named entities that question texts use; the typographic ones become
// plain characters later, like any typed text.
constexpr std::array<std::pair<std::string_view, char32_t>, 57> kEntities = {{
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},      {"apos", '\''},
    {"nbsp", 0xA0},    {"ensp", 0x2002},  {"emsp", 0x2003},  {"thinsp", 0x2009}, {"shy", 0xAD},
    {"ndash", 0x2013}, {"mdash", 0x2014}, {"minus", 0x2212}, {"hellip", 0x2026}, {"bull", 0x2022},
    {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D},  {"laquo", 0xAB},
    {"raquo", 0xBB},   {"deg", 0xB0},     {"plusmn", 0xB1},  {"times", 0xD7},    {"divide", 0xF7},
    {"middot", 0xB7},  {"sup2", 0xB2},    {"frac12", 0xBD},  {"frac14", 0xBC},   {"micro", 0xB5},
    {"pound", 0xA3},   {"cent", 0xA2},    {"yen", 0xA5},     {"euro", 0x20AC},   {"sect", 0xA7},
    {"copy", 0xA9},    {"reg", 0xAE},     {"iexcl", 0xA1},   {"iquest", 0xBF},   {"szlig", 0xDF},
    {"auml", 0xE4},    {"ouml", 0xF6},    {"uuml", 0xFC},    {"Auml", 0xC4},     {"Ouml", 0xD6},
    {"Uuml", 0xDC},    {"eacute", 0xE9},  {"Eacute", 0xC9},  {"egrave", 0xE8},   {"aacute", 0xE1},
    {"agrave", 0xE0},  {"iacute", 0xED},  {"oacute", 0xF3},  {"uacute", 0xFA},   {"ntilde", 0xF1},
    {"ccedil", 0xE7},  {"alpha", 0x3B1},
}};

// Tags whose start or end begins a new line (when the line holds something).
constexpr std::array<std::string_view, 22> kBlockTags = {
    "p",  "div", "li",  "ul",         "ol", "tr", "table", "h1", "h2",      "h3",      "h4",
    "h5", "h6",  "pre", "blockquote", "hr", "dl", "dt",    "dd", "section", "article", "td"};
// Tags that show an image or media. They add no text and only set hasFigure, whether they open or
// close.
constexpr std::array<std::string_view, 6> kFigureTags = {"img", "object", "embed", "video", "audio", "svg"};
// Elements whose content is not text to read.
constexpr std::array<std::string_view, 2> kHiddenTags = {"script", "style"};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string LowerName(std::string_view tag) {
  // The caller never passes an empty tag, since "<>" is read as text. A leading '/' of an end tag
  // is skipped, and the name stops at a blank or '/', so "br/" and "BR class=x" both give "br".
  std::size_t from = tag.front() == '/' ? 1 : 0;
  std::string name;
  for (std::size_t i = from; i < tag.size(); ++i) {
    const char c = tag[i];
    if (c == ' ' || c == '/' || c == '\t' || c == '\n' || c == '\r') break;
    name.push_back(platform::LowerLetter(c));
  }
  return name;
}

// Decodes the entity at html[pos] ('&'); advances pos past it. An unknown
// entity stays as written.
void AppendEntity(std::string_view html, std::size_t& pos, std::string& out) {
  const std::size_t semi = html.find(';', pos);
  // Only names of at most nine characters are looked at, with the ';' within ten bytes of the '&'.
  // With no ';' near, the '&' is written as text and what follows is read again as ordinary input.
  if (semi != std::string_view::npos && semi - pos <= 10) {
    const std::string_view name = html.substr(pos + 1, semi - pos - 1);
    std::optional<char32_t> cp;
    // Numeric references: in "#x41" the digits 4 then 1 give 65 ('A'), and "#65" is the decimal
    // form. "#x" alone has no digits and stays text.
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      std::uint32_t value = 0;
      bool digits = name.size() > (hex ? 2u : 1u);
      for (std::size_t i = hex ? 2 : 1; i < name.size() && digits; ++i) {
        const int d = std::isxdigit(static_cast<unsigned char>(name[i]))
                          ? (std::isdigit(static_cast<unsigned char>(name[i]))
                                 ? name[i] - '0'
                                 : platform::LowerLetter(name[i]) - 'a' + 10)
                          : 99;
        // The loop stops at the first non-digit or once the value has reached 0x110000. This keeps
        // the multiplication within 32 bits, and a too-large number is left as text.
        digits = d < (hex ? 16 : 10) && value < 0x110000;
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      }
      // Zero is refused, like any value past the Unicode range.
      if (digits && value > 0 && value < 0x110000) cp = value;
    } else {
      for (const auto& [entity, code] : kEntities)
        if (entity == name) cp = code;
    }
    if (cp) {
      platform::AppendUtf8(out, *cp);
      pos = semi + 1;
      return;
    }
  }
  out.push_back('&');
  ++pos;
}

struct LineBuilder {
  HtmlText result;
  std::string line;
  bool pendingBlank = false;

  void Text(char c) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      // A blank only marks that a space is owed, and only after text on the line. So leading
      // blanks vanish, a run of blanks becomes one space, and trailing blanks are never written.
      pendingBlank = !line.empty();
      return;
    }
    if (pendingBlank) line.push_back(' ');
    pendingBlank = false;
    line.push_back(c);
  }
  void Text(std::string_view text) {
    for (char c : text) Text(c);
  }
  // A <br> always ends the line, so two of them leave an empty line.
  void HardBreak() {
    // Pushes the line even when it is empty, so two breaks in a row give an empty line. SoftBreak,
    // by contrast, only pushes a line that holds text.
    result.lines.push_back(line);
    line.clear();
    pendingBlank = false;
  }
  void SoftBreak() {
    if (!line.empty()) HardBreak();
    pendingBlank = false;
  }
  HtmlText Finish() {
    SoftBreak();
    std::vector<std::string>& lines = result.lines;
    // Runs of empty lines shrink to one; none at the start or end.
    std::vector<std::string> kept;
    // An empty line is kept only after a non-empty one. For example, "a<br><br><br>b" first gives
    // "a", "", "", "b", which becomes "a", "", "b".
    for (std::string& line : lines)
      if (!line.empty() || (!kept.empty() && !kept.back().empty())) kept.push_back(std::move(line));
    lines = std::move(kept);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return std::move(result);
  }
};

}  // namespace

HtmlText HtmlToText(std::string_view html) {
  LineBuilder text;
  std::size_t pos = 0;
  while (pos < html.size()) {
    const char c = html[pos];
    if (c == '&') {
      std::string decoded;
      AppendEntity(html, pos, decoded);
      text.Text(decoded);
      continue;
    }
    if (c != '<') {
      text.Text(c);
      ++pos;
      continue;
    }
    // A comment with no closing mark swallows the rest of the fragment.
    if (html.substr(pos, 4) == "<!--") {
      const std::size_t end = html.find("-->", pos + 4);
      pos = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    const std::size_t end = html.find('>', pos);
    // A '<' is text unless a '>' follows and the next character starts a name, an end tag or a
    // "<!" declaration, so "a < b" keeps its '<'. A declaration such as "<!DOCTYPE html>" matches
    // no table and is dropped.
    if (end == std::string_view::npos || end == pos + 1 ||
        !(platform::IsLetter(html[pos + 1]) || html[pos + 1] == '/' || html[pos + 1] == '!')) {
      text.Text(c);  // a lone "<", as in "a < b"
      ++pos;
      continue;
    }
    const std::string_view tag = html.substr(pos + 1, end - pos - 1);
    const std::string name = LowerName(tag);
    pos = end + 1;
    if (name == "br") {
      text.HardBreak();
    } else if (OneOf(kBlockTags, name)) {
      text.SoftBreak();
      // Only an opening <li> gets the "- " mark. It comes after the break, so it starts the new
      // line.
      if (name == "li" && tag.front() != '/') text.Text("- ");
    } else if (OneOf(kFigureTags, name)) {
      text.result.hasFigure = true;
    } else if (OneOf(kHiddenTags, name) && tag.front() != '/') {
      // Everything up to the next "</" is skipped, and that end tag is then read like any other
      // and adds nothing. Without one, the rest of the fragment is dropped.
      const std::size_t close = html.find("</", pos);
      pos = close == std::string_view::npos ? html.size() : close;
    }
  }
  return text.Finish();
}

}  // namespace qeb::course

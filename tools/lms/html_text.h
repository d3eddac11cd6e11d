// The plain text of an HTML fragment, as question banks export their
// question and answer texts: tags go, entities are decoded, blanks and line
// ends run together as in a browser, and <br>, paragraphs, list items and
// the like start new lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qeb::course {

struct HtmlText {
  std::vector<std::string> lines;  // UTF-8, without leading or trailing empty lines
  bool hasFigure = false;          // an <img>, <object> or the like was dropped
};

HtmlText HtmlToText(std::string_view html);

}  // namespace qeb::course

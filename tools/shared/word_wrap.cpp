#include "shared/word_wrap.h"

#include "shared/text_normalise.h"

namespace qeb::course {

std::optional<std::vector<std::string>> WrapLine(std::string_view text, std::size_t width,
                                                 std::string_view indent) {
  std::vector<std::string> pieces;
  std::string rest(text);
  while (rest.size() > width) {
    // The piece keeps its own indentation; a break inside it would leave an empty piece.
    std::size_t start = 0;
    while (start < rest.size() && rest[start] == ' ') ++start;
    std::size_t cut = std::string::npos;
    for (std::size_t p = std::min(width, rest.size() - 1); p > start; --p)
      if (rest[p] == ' ') {
        cut = p;
        break;
      }
    if (cut == std::string::npos) return std::nullopt;
    pieces.push_back(TrimRight(std::string_view(rest).substr(0, cut)));
    std::string next = std::string(indent) + TrimLeft(std::string_view(rest).substr(cut));
    if (next.size() >= rest.size()) return std::nullopt;  // the indent leaves no room to progress
    rest = std::move(next);
  }
  pieces.push_back(rest);
  return pieces;
}

}  // namespace qeb::course

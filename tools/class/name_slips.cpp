#include "name_slips.h"

#include <string_view>

#include "platform/cp437.h"

namespace qeb::class_tool {

namespace {

// The second codes of the keys without a character, read as letters.
constexpr std::u32string_view kExtendedKeyLetters = U"KMHPRSGOIQ";

std::u32string CodePoints(const std::string& utf8) {
  std::u32string text;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::optional<char32_t> cp = platform::DecodeUtf8(utf8, pos);
    if (!cp) {
      text.push_back(static_cast<unsigned char>(utf8[pos]));
      ++pos;
    } else {
      text.push_back(*cp);
    }
  }
  return text;
}

// One letter changed, or one added (longer is shorter with one more).
bool OneLetterApart(std::u32string_view shorter, std::u32string_view longer) {
  if (shorter.size() == longer.size()) {
    std::size_t differ = 0;
    for (std::size_t i = 0; i < shorter.size(); ++i) differ += shorter[i] != longer[i];
    return differ == 1;
  }
  if (shorter.size() + 1 != longer.size()) return false;
  std::size_t i = 0;
  while (i < shorter.size() && shorter[i] == longer[i]) ++i;
  return shorter.substr(i) == longer.substr(i + 1);
}

// longer is shorter with letters of the extended keys in between: what is
// left after taking some of them out. Matching each letter where it first
// can is enough, as a letter matched early could have been taken out.
bool ExtendedKeysApart(std::u32string_view shorter, std::u32string_view longer) {
  if (shorter.size() >= longer.size()) return false;
  std::size_t j = 0;
  for (const char32_t c : longer) {
    if (j < shorter.size() && shorter[j] == c) {
      ++j;
    } else if (kExtendedKeyLetters.find(c) == std::u32string_view::npos) {
      return false;
    }
  }
  return j == shorter.size();
}

}  // namespace

bool LikelySlip(const std::string& a, const std::string& b) {
  std::u32string x = CodePoints(a), y = CodePoints(b);
  if (x.size() > y.size()) std::swap(x, y);
  if (x == y || x.empty()) return false;
  return OneLetterApart(x, y) || ExtendedKeysApart(x, y);
}

std::vector<std::pair<std::size_t, std::size_t>> LikelySlips(const std::vector<std::string>& names) {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = i + 1; j < names.size(); ++j)
      if (LikelySlip(names[i], names[j])) pairs.emplace_back(i, j);
  return pairs;
}

}  // namespace qeb::class_tool

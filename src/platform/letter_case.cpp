/*
 * Applies the header's ASCII-only case folding to whole strings, copying and folding each byte,
 * and compares two strings with both sides upper-cased.
 */
#include "platform/letter_case.h"

#include <algorithm>

namespace qeb::platform {

std::string UpperLetters(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperLetter(c);
  return result;
}

std::string LowerLetters(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerLetter(c);
  return result;
}

// The four-iterator std::equal is false on differing lengths, so "ab" and "ABC" differ.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return UpperLetter(x) == UpperLetter(y); });
}

}  // namespace qeb::platform

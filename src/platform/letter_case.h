// Letter case as DOS knows it: only the ASCII letters have another case;
// every other byte (the code page's accented letters too) stays as it is.
// Names, keys, answers and file names all fold this one way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qeb::platform {

constexpr bool IsUpperLetter(char c) {
  return c >= 'A' && c <= 'Z';
}
constexpr bool IsLowerLetter(char c) {
  return c >= 'a' && c <= 'z';
}
constexpr bool IsLetter(char c) {
  return IsUpperLetter(c) || IsLowerLetter(c);
}

constexpr char UpperLetter(char c) {
  return IsLowerLetter(c) ? static_cast<char>(c - ('a' - 'A')) : c;
}
constexpr char LowerLetter(char c) {
  return IsUpperLetter(c) ? static_cast<char>(c + ('a' - 'A')) : c;
}
constexpr std::uint8_t UpperLetter(std::uint8_t c) {
  return static_cast<std::uint8_t>(UpperLetter(static_cast<char>(c)));
}

std::string UpperLetters(std::string_view text);
std::string LowerLetters(std::string_view text);
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace qeb::platform

#include "course/bank_encoder.h"

#include <vector>

namespace qeb::course {

namespace {

constexpr std::uint8_t kAllCaps = 0x80;
constexpr std::uint8_t kCapNext = 0x81;
constexpr std::uint8_t kBlankRun = 0xFE;
constexpr std::uint8_t kLiteral = 0xFF;
constexpr std::uint8_t kLineEnd = 0x0A;
constexpr int kOneByteWords = 108;

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsSmall(char c) {
  return c >= 'a' && c <= 'z';
}

enum class Form { kSmall, kCapital, kAllCaps, kMixed };

Form FormOf(std::string_view word) {
  bool restSmall = true, restCaps = true;
  for (std::size_t i = 1; i < word.size(); ++i) {
    restSmall = restSmall && IsSmall(word[i]);
    restCaps = restCaps && !IsSmall(word[i]);
  }
  if (IsSmall(word[0])) return restSmall ? Form::kSmall : Form::kMixed;
  if (restSmall) return Form::kCapital;  // also a single capital letter
  return restCaps ? Form::kAllCaps : Form::kMixed;
}

void PutBlanks(std::size_t count, std::string& out) {
  while (count >= 3) {
    const std::size_t run = count > 255 ? 255 : count;
    out.push_back(static_cast<char>(kBlankRun));
    out.push_back(static_cast<char>(run));
    count -= run;
  }
  out.append(count, ' ');
}

void PutCharacter(char c, std::string& out) {
  const auto b = static_cast<std::uint8_t>(c);
  // Bytes the decoder gives a meaning of their own go as literals.
  if (b >= 0x80 || b == kLineEnd || b == 13 || b == 26) out.push_back(static_cast<char>(kLiteral));
  out.push_back(c);
}

}  // namespace

WordCoder CoderFor(const itemdb::WordTable& table) {
  WordCoder coder;
  for (int n = 1; n <= itemdb::kWordCount; ++n) {
    const std::string word = itemdb::DecodeWord(table, n);
    if (!word.empty()) coder.numbers.emplace(word, n);
  }
  return coder;
}

void EncodeLine(const WordCoder& coder, std::string_view line, std::string& out) {
  bool afterWord = false;   // the last code was a word code
  std::size_t pending = 0;  // blanks not written yet
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++pending;
      ++i;
      continue;
    }
    if (!IsLetter(line[i])) {
      PutBlanks(pending, out);
      pending = 0;
      PutCharacter(line[i++], out);
      afterWord = false;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && IsLetter(line[end])) ++end;
    const std::string_view word = line.substr(i, end - i);
    std::string caps(word);
    for (char& c : caps)
      if (IsSmall(c)) c = static_cast<char>(c - 32);
    const auto found = coder.numbers.find(caps);
    const Form form = FormOf(word);
    bool coded = false;
    if (found != coder.numbers.end() && form != Form::kMixed) {
      const int n = found->second;
      const std::size_t cost =
          (n <= kOneByteWords ? 1 : 2) + (form == Form::kCapital ? 1 : 0) + (form == Form::kAllCaps ? 2 : 0);
      // Between two word codes the decoder puts the one blank itself.
      const bool blankFree = afterWord && pending == 1;
      coded = cost <= word.size() + (blankFree ? 1 : 0);
      if (coded) {
        if (!blankFree) PutBlanks(pending, out);
        if (form == Form::kAllCaps) out.push_back(static_cast<char>(kAllCaps));
        if (form == Form::kCapital) out.push_back(static_cast<char>(kCapNext));
        if (n <= kOneByteWords) {
          out.push_back(static_cast<char>(0x81 + n));
        } else {
          out.push_back(static_cast<char>(0xEE));
          out.push_back(static_cast<char>(n - kOneByteWords));
        }
        if (form == Form::kAllCaps) out.push_back(static_cast<char>(kAllCaps));
        afterWord = true;
      }
    }
    if (!coded) {
      PutBlanks(pending, out);
      out.append(word);
      afterWord = false;
    }
    pending = 0;
    i = end;
  }
  PutBlanks(pending, out);
  out.push_back(static_cast<char>(kLineEnd));
}

}  // namespace qeb::course

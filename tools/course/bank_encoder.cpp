/*
 * Encodes text into the banks' word-coded bytes. CoderFor maps each table word's capital spelling
 * to its number. EncodeLine replaces known words by their codes when that saves space, compresses
 * runs of blanks, escapes bytes with a meaning of their own, and ends the line with the line-end
 * byte.
 */
#include "course/bank_encoder.h"

#include <vector>

#include "itemdb/word_code.h"
#include "platform/letter_case.h"

namespace qeb::course {

namespace {

// Runs of three or more blanks become kBlankRun plus a count byte, at most 255 per pair. For
// example, 257 blanks give one run of 255 and then two plain blanks.
void PutBlanks(std::size_t count, std::string& out) {
  while (count >= 3) {
    const std::size_t run = count > 255 ? 255 : count;
    out.push_back(static_cast<char>(itemdb::kBlankRun));
    out.push_back(static_cast<char>(run));
    count -= run;
  }
  out.append(count, ' ');
}

void PutCharacter(char c, std::string& out) {
  const auto b = static_cast<std::uint8_t>(c);
  // Bytes the decoder gives a meaning of their own go as literals.
  if (b >= itemdb::kAllCapsToggle || b == itemdb::kLineEnd || b == itemdb::kSkippedByte ||
      b == itemdb::kBankEnd)
    out.push_back(static_cast<char>(itemdb::kLiteral));
  out.push_back(c);
}

}  // namespace

WordCoder CoderFor(const itemdb::WordTable& table) {
  WordCoder coder;
  // A number whose decoded word is empty gets no entry. For a duplicate spelling, emplace keeps
  // the first, lowest number.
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
    if (!platform::IsLetter(line[i])) {
      PutBlanks(pending, out);
      pending = 0;
      PutCharacter(line[i++], out);
      afterWord = false;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && platform::IsLetter(line[end])) ++end;
    const std::string_view word = line.substr(i, end - i);
    const auto found = coder.numbers.find(platform::UpperLetters(word));
    const itemdb::WordCase form = itemdb::CaseOf(word);
    bool coded = false;
    // A word in mixed case is never coded and goes out as plain letters.
    if (found != coder.numbers.end() && form != itemdb::WordCase::kMixed) {
      const std::string codes = itemdb::CasedWordCode(found->second, form);
      // Between two word codes the decoder puts the one blank itself.
      const bool blankFree = afterWord && pending == 1;
      // The code is used only if it is no longer than the text it replaces plus the one blank it
      // saves. For example, a 4-byte code for a 3-letter word after a word and one blank fits,
      // since 4 <= 3 + 1.
      coded = codes.size() <= word.size() + (blankFree ? 1 : 0);
      if (coded) {
        if (!blankFree) PutBlanks(pending, out);
        out += codes;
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
  out.push_back(static_cast<char>(itemdb::kLineEnd));
}

}  // namespace qeb::course

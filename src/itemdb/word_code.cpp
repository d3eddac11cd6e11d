/*
 * Turns word numbers and letter case into bank codes. WordCode is the inverse of WordNumber,
 * CaseOf sorts a word's letters into a case form, and CasedWordCode wraps the word code in that
 * form's case codes.
 */
#include "itemdb/word_code.h"

#include "platform/letter_case.h"

namespace qeb::itemdb {

// For example, n = 108 gives 0xED; n = 192 gives rest 84 and so the bytes 0xEE and 0x54.
std::string WordCode(int n) {
  if (n <= kOneByteWords) return std::string(1, static_cast<char>(kFirstWordCode - 1 + n));
  const int rest = n - kOneByteWords;
  return {static_cast<char>(kTwoByteLead + rest / 256), static_cast<char>(rest % 256)};
}

// Any character that is not a small letter counts as a capital, so "AB" is kAllCaps, "ABc" is
// kMixed and "aB" is kMixed.
WordCase CaseOf(std::string_view letters) {
  if (letters.empty()) return WordCase::kSmall;
  bool restSmall = true, restCaps = true;
  for (std::size_t i = 1; i < letters.size(); ++i) {
    restSmall = restSmall && platform::IsLowerLetter(letters[i]);
    restCaps = restCaps && !platform::IsLowerLetter(letters[i]);
  }
  if (platform::IsLowerLetter(letters[0])) return restSmall ? WordCase::kSmall : WordCase::kMixed;
  if (restSmall) return WordCase::kCapitalised;  // also a single capital letter
  return restCaps ? WordCase::kAllCaps : WordCase::kMixed;
}

int CaseCodeBytes(WordCase form) {
  return form == WordCase::kCapitalised ? 1 : form == WordCase::kAllCaps ? 2 : 0;
}

std::string CasedWordCode(int n, WordCase form) {
  const std::string code = WordCode(n);
  if (form == WordCase::kCapitalised) return static_cast<char>(kCapitaliseNext) + code;
  if (form == WordCase::kAllCaps)
    return static_cast<char>(kAllCapsToggle) + code + static_cast<char>(kAllCapsToggle);
  return code;
}

}  // namespace qeb::itemdb

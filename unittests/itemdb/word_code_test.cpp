/*
 * Checks the word-code byte layout: numbers 1 to 108 take the single byte n + 0x81, larger numbers
 * take a lead byte from 0xEE up plus a second byte, and a case form wraps a word's code in the
 * case codes 0x80 and 0x81.
 */
#include "itemdb/word_code.h"

#include <gtest/gtest.h>

#include <string>

namespace qeb::itemdb {
namespace {

TEST(WordCode, NumbersGoToOneOrTwoBytesAndBack) {
  struct Case {
    int n;
    std::string bytes;
  };
  const Case cases[] = {
      {1, "\x82"},
      {108, "\xED"},
      {109, std::string("\xEE\x01", 2)},
      {192, std::string("\xEE\x54", 2)},
  };
  for (const Case& c : cases) {
    const std::string code = WordCode(c.n);
    EXPECT_EQ(code, c.bytes) << c.n;
    const auto first = static_cast<std::uint8_t>(code[0]);
    EXPECT_TRUE(IsWordCode(first)) << c.n;
    EXPECT_EQ(HasSecondByte(first), code.size() == 2) << c.n;
    EXPECT_EQ(WordNumber(first, code.size() == 2 ? static_cast<std::uint8_t>(code[1]) : 0), c.n) << c.n;
  }
  // A lead byte may also name word 108, and the last lead reaches past the table.
  EXPECT_EQ(WordNumber(0xEE, 0x00), 108);
  // 0xFD is 15 leads past 0xEE, so the number is 108 + 256 * 15 + 255 = 4203, beyond any word the
  // table can hold.
  EXPECT_EQ(WordNumber(0xFD, 0xFF), 108 + 256 * 15 + 255);
  // 0x80 and 0x81 are the case codes and 0xFE and 0xFF are other codes, so none of these is a word
  // code.
  for (std::uint8_t other : {0x0A, 0x41, 0x80, 0x81, 0xFE, 0xFF})
    EXPECT_FALSE(IsWordCode(other)) << int{other};
}

TEST(WordCode, CaseFormsTakeTheirCaseCodes) {
  struct Case {
    const char* word;
    WordCase form;
    std::string codes;  // of word 2 in that form
  };
  const Case cases[] = {
      {"system", WordCase::kSmall, "\x83"},
      {"s", WordCase::kSmall, "\x83"},
      {"System", WordCase::kCapitalised, "\x81\x83"},
      {"S", WordCase::kCapitalised, "\x81\x83"},
      {"SYSTEM", WordCase::kAllCaps, "\x80\x83\x80"},
      {"sYSTEM", WordCase::kMixed, ""},
      {"SysteM", WordCase::kMixed, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CaseOf(c.word), c.form) << c.word;
    // A mixed-case word has no case-code form, so only its classification is checked.
    if (c.form == WordCase::kMixed) continue;
    const std::string codes = CasedWordCode(2, c.form);
    EXPECT_EQ(codes, c.codes) << c.word;
    // The case codes add 0, 1 or 2 bytes around the one-byte code for word 2 (0x83).
    EXPECT_EQ(CaseCodeBytes(c.form), static_cast<int>(codes.size()) - 1) << c.word;
  }
}

}  // namespace
}  // namespace qeb::itemdb

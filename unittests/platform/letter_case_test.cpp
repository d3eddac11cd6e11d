/*
 * Checks that only the ASCII letters A to Z and a to z count as letters and change case, while
 * every other byte, high ones included, passes through unchanged, one character at a time and
 * across whole strings.
 */
#include "platform/letter_case.h"

#include <gtest/gtest.h>

namespace qeb::platform {
namespace {

TEST(LetterCase, OnlyTheAsciiLettersHaveACase) {
  struct Case {
    char c;
    bool upper, lower;
    char asUpper, asLower;
  };
  // '@', '[', '`' and '{' sit just outside the two letter ranges, so they catch off-by-one bounds.
  const Case cases[] = {
      {'A', true, false, 'A', 'a'},           {'Z', true, false, 'Z', 'z'},  {'a', false, true, 'A', 'a'},
      {'z', false, true, 'Z', 'z'},           {'@', false, false, '@', '@'}, {'[', false, false, '[', '['},
      {'`', false, false, '`', '`'},          {'{', false, false, '{', '{'}, {'5', false, false, '5', '5'},
      {'\x82', false, false, '\x82', '\x82'},  // é
      {'\x90', false, false, '\x90', '\x90'},  // É
  };
  for (const Case& c : cases) {
    // The byte is printed as a number, so a failure names it even when it cannot be shown.
    EXPECT_EQ(IsUpperLetter(c.c), c.upper) << int{c.c};
    EXPECT_EQ(IsLowerLetter(c.c), c.lower) << int{c.c};
    EXPECT_EQ(IsLetter(c.c), c.upper || c.lower) << int{c.c};
    EXPECT_EQ(UpperLetter(c.c), c.asUpper) << int{c.c};
    EXPECT_EQ(LowerLetter(c.c), c.asLower) << int{c.c};
  }
  // The unsigned-byte overload follows the same rule: a byte above 0x7F stays as it is.
  EXPECT_EQ(UpperLetter(std::uint8_t{'q'}), std::uint8_t{'Q'});
  EXPECT_EQ(UpperLetter(std::uint8_t{0xE1}), std::uint8_t{0xE1});
}

TEST(LetterCase, TextsFoldLetterByLetter) {
  EXPECT_EQ(UpperLetters("caf\x82 Miller/ann"), "CAF\x82 MILLER/ANN");
  EXPECT_EQ(LowerLetters("CAF\x90 Miller/ANN"), "caf\x90 miller/ann");
  EXPECT_TRUE(EqualIgnoringCase("Qeb~Key.Fil", "QEB~KEY.FIL"));
  // High bytes are compared exactly, not folded as a pair.
  EXPECT_FALSE(EqualIgnoringCase("caf\x82", "CAF\x90"));
  EXPECT_FALSE(EqualIgnoringCase("KEY", "KEYS"));
}

}  // namespace
}  // namespace qeb::platform

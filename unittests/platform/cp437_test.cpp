/*
 * Tests the code page 437 conversions. These cover byte to Unicode glyph and back, byte strings to
 * UTF-8, single-character UTF-8 decoding with a position cursor, and an escaped text form of byte
 * strings that must read back unchanged.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qeb::platform {
namespace {

// Byte 0 stays out of the loop because it reads as a space, the same glyph byte 0x20 yields, so it
// could neither be distinct nor map back to 0.
TEST(Cp437, EveryByteHasItsOwnGlyphAndReadsBack) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    const char32_t cp = Cp437ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " shares its glyph";
    EXPECT_EQ(UnicodeToCp437(cp), static_cast<std::uint8_t>(b)) << "byte " << b;
  }
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
}

// 0xFF must be a no-break space rather than a plain one, or it would collide with 0x20. Code
// points with no byte, such as the euro sign or a newline, give nullopt rather than a nearby byte.
TEST(Cp437, GlyphsTheScreensRelyOn) {
  struct Case {
    std::uint8_t byte;
    char32_t cp;
  };
  for (const Case& c :
       {Case{0x01, U'☺'}, Case{0x10, U'►'}, Case{0x16, U'▬'}, Case{0x7F, U'⌂'}, Case{0x82, U'é'},
        Case{0xB0, U'░'}, Case{0xB1, U'▒'}, Case{0xB2, U'▓'}, Case{0xB3, U'│'}, Case{0xBA, U'║'},
        Case{0xC4, U'─'}, Case{0xC9, U'╔'}, Case{0xCD, U'═'}, Case{0xD5, U'╒'}, Case{0xDB, U'█'},
        Case{0xDC, U'▄'}, Case{0xDF, U'▀'}, Case{0xE1, U'ß'}, Case{0xFE, U'■'}, Case{0xFF, U'\u00A0'}}) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.cp) << int(c.byte);
  }
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'\n'), std::nullopt);
}

// Each byte goes through the glyph table, so "A" stays one byte while 0x82, 0xC9 and 0xDB each
// grow to several UTF-8 bytes.
TEST(Cp437, Utf8OfBytes) {
  EXPECT_EQ(Cp437ToUtf8("A\x82\xC9\xDB"), "Aé╔█");
  std::string out;
  AppendUtf8(out, U'😀');
  EXPECT_EQ(out, "\xF0\x9F\x98\x80");
}

// pos moves only on success: every malformed input leaves it at 0. Starting at 1 in "a╔b", the
// three-byte corner is read and pos stops at 4, just before 'b'.
TEST(Cp437, DecodeUtf8RejectsMalformedSequences) {
  for (std::string_view bad : {"\x80", "\xC3", "\xE2\x94", "\xC0\xAF", "\xED\xA0\x80", "\xFF"}) {
    std::size_t pos = 0;
    EXPECT_EQ(DecodeUtf8(bad, pos), std::nullopt);
    EXPECT_EQ(pos, 0u);
  }
  std::size_t pos = 1;
  EXPECT_EQ(DecodeUtf8("a╔b", pos), U'╔');
  EXPECT_EQ(pos, 4u);
}

// Backslash doubles, and control bytes, CR and LF included, become \x with two uppercase hex
// digits instead of their glyphs. Every other byte becomes its glyph in UTF-8.
TEST(Cp437, EscapeFormTable) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  for (const Case& c : {Case{"plain", "plain"}, Case{"a\\b", "a\\\\b"},
                        Case{std::string("\x00\x1F\x7F", 3), "\\x00\\x1F\\x7F"}, Case{"\r\n", "\\x0D\\x0A"},
                        Case{"caf\x82 \xB0\xFF", "café ░\u00A0"}}) {
    EXPECT_EQ(EscapeCp437(c.bytes), c.text);
    EXPECT_EQ(UnescapeToCp437(c.text), c.bytes);
  }
}

TEST(Cp437, EveryByteStringSurvivesTheEscapeForm) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(UnescapeToCp437(EscapeCp437(all)), all);
}

// A lone or unknown escape, a short or non-hex \x, a character with no cp437 byte, an incomplete
// UTF-8 sequence or a raw tab each make the whole result nullopt.
TEST(Cp437, UnescapeAcceptsLowercaseHexAndRejectsWhatCp437Lacks) {
  EXPECT_EQ(UnescapeToCp437("\\x0d\\x41"), "\rA");
  for (std::string_view bad : {"\\", "\\q", "\\x4", "\\xZZ", "€", "\xC3", "tab\there"}) {
    EXPECT_EQ(UnescapeToCp437(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace qeb::platform

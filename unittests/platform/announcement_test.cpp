// The announcements of what a screen means: the console hands the display
// one per key wait, and the terminal gets them as a private OSC sequence
// that no terminal can take for anything else.
#include "platform/announcement.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless.h"

namespace qeb::platform {
namespace {

struct SequenceCase {
  const char* name;
  std::string text;      // code page 437
  std::string expected;  // between ESC ] 7531 ; and ESC backslash
};

class AnnouncementSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(AnnouncementSequenceTest, IsThePercentEncodedUtf8OfTheText) {
  EXPECT_EQ(AnnouncementSequence(GetParam().text), "\x1b]7531;" + GetParam().expected + "\x1b\\");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnnouncementSequenceTest,
    ::testing::Values(SequenceCase{"plain", "B, Carbon dioxide, 2 of 5", "B, Carbon dioxide, 2 of 5"},
                      SequenceCase{"percent_sign", "75%", "75%25"},
                      SequenceCase{"accented_capital", "JOS\x90", "JOS%C3%89"},
                      SequenceCase{"box_glyph", "\xc4", "%E2%94%80"},
                      SequenceCase{"controls_left_out",
                                   "a\x1b"
                                   "b\x07"
                                   "c\x7f"
                                   "d\n",
                                   "abcd"},
                      SequenceCase{"empty", "", ""}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

// Whatever the text, the sequence holds nothing but printable ASCII between
// its introducer and its terminator: no byte a terminal could take for a
// control or, as a C1 code, for the start of a sequence of its own.
TEST(AnnouncementSequence, HoldsOnlyPrintableAsciiBetweenItsEnds) {
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  const std::string sequence = AnnouncementSequence(every);
  ASSERT_TRUE(sequence.starts_with("\x1b]7531;"));
  ASSERT_TRUE(sequence.ends_with("\x1b\\"));
  for (std::size_t i = 7; i + 2 < sequence.size(); ++i) {
    const auto byte = static_cast<unsigned char>(sequence[i]);
    EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << "byte " << int(byte) << " at " << i;
  }
}

TEST(ConsoleAnnouncement, WhatIsSaidBeforeAKeyWaitGoesTogetherAfterTheScreen) {
  HeadlessDisplay display;
  Console console(&display);
  console.Write("Test List");
  console.Announce("Test List");
  console.Announce("A, Quiz, 1 of 1");
  console.Announce("");
  console.Present();
  EXPECT_TRUE(display.announcements.empty()) << "a drawing is no key wait";
  console.PresentAndAnnounce();
  EXPECT_EQ(display.announcements, (std::vector<std::string>{"Test List. A, Quiz, 1 of 1"}));
  EXPECT_EQ(ScreenRow(display.shown, 1).substr(0, 9), "Test List") << "the screen went first";
  console.PresentAndAnnounce();
  EXPECT_EQ(display.announcements.size(), 1u) << "nothing new, nothing said";
}

TEST(ConsoleAnnouncement, EachPieceEndsAsASentence) {
  HeadlessDisplay display;
  Console console(&display);
  for (const char* piece :
       {"Question 1 of 3", "Which one?", "Enter your FIRST name:", "Press ESC.", "A, Lima"})
    console.Announce(piece);
  console.PresentAndAnnounce();
  EXPECT_EQ(display.announcements.at(0),
            "Question 1 of 3. Which one? Enter your FIRST name: Press ESC. A, Lima");
}

}  // namespace
}  // namespace qeb::platform

/*
 * Tests the golden-file helper and the text form of a console screen. MatchesGolden compares text
 * with a kept file named from a directory and a stem plus ".screen", writes that file when told to
 * update, and names the first differing line. ScreenToText renders each row's glyphs in UTF-8, a
 * row of letters standing for colour pairs with a legend, and the cursor place.
 */
#include "support/golden.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/headless.h"
#include "support/scratch_dir.h"

namespace qeb::support {
namespace {

// With update off and no file, the result fails and names the environment variable that turns
// updating on.
TEST(Golden, MissingFileFailsWithAHint) {
  ScratchDir dir;
  const auto result = MatchesGolden("text\n", dir.path(), "none", false);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("QEB_UPDATE_GOLDEN=1"), std::string::npos);
}

TEST(Golden, UpdateWritesAndLaterRunsCompare) {
  ScratchDir dir;
  // Updating creates the "sub" folder the stem names and the kept file in it, then succeeds.
  EXPECT_TRUE(MatchesGolden("one\ntwo\n", dir.path(), "sub/screen", true));
  EXPECT_EQ(dir.ReadFile("sub/screen.screen"), "one\ntwo\n");
  EXPECT_TRUE(MatchesGolden("one\ntwo\n", dir.path(), "sub/screen", false));
  const auto result = MatchesGolden("one\nTWO\n", dir.path(), "sub/screen", false);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("line 2"), std::string::npos) << result.message();
}

// The first attribute met (7 on 1) gets letter a and the next (0 on 7) gets b. After four
// characters the cursor reads 5,1, column before row.
TEST(Golden, ScreenTextShowsGlyphsColoursAndCursor) {
  platform::Console console;
  console.TextBackground(1);
  console.ClrScr();
  console.Write("\xC9\xCD");
  console.TextColor(0);
  console.TextBackground(7);
  console.Write("Hi");
  const std::string text = platform::ScreenToText(console.Image());
  EXPECT_NE(text.find("\n 1|╔═Hi" + std::string(76, ' ') + "|\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n 1|aabb" + std::string(76, 'a') + "|\n"), std::string::npos) << text;
  EXPECT_NE(text.find("a = 7 on 1 (light grey on blue)\nb = 0 on 7 (black on light grey)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("cursor 5,1\n"), std::string::npos) << text;
}

// Any change to this output needs the kept screen rewritten with QEB_UPDATE_GOLDEN=1, as the hint
// in the missing-file test says.
TEST(Golden, KeptScreenOfTheConsoleDemo) {
  platform::Console console;
  console.TextBackground(1);
  console.ClrScr();
  console.Window(20, 5, 40, 8);
  console.TextBackground(3);
  console.ClrScr();
  console.WriteLn("Window \xB0\xB1\xB2\xDB \x82");
  console.Write("wraps at the window's right edge and scrolls");
  ExpectScreen(console.Image(), "platform/console_window");
}

}  // namespace
}  // namespace qeb::support

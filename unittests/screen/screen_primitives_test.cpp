/*
 * Tests the screen primitives on a headless console: ChooseKey's answer loop, ReadKey and
 * KeyPressed presenting the screen, keyboard flushing, ReadMenuKey's mapping of keys to
 * directions, WaitAnyKey, clearing areas inside windows, colour attributes and text helpers. Keys
 * come from a typed script. Keys grouped in braces are already waiting when reading starts, and
 * <SNAP:name> records what the display showed at that point. KeysRead and Finished tell how many
 * keys a call consumed. Table-driven suites list the key sequences and areas with their expected
 * results.
 */
#include "screen/screen_primitives.h"

#include <gtest/gtest.h>

#include <string>

#include "screen_fixture.h"

namespace qeb::screen {
namespace {

// Fills the whole screen with one character so that blanking shows.
void FillScreen(Screen& s, char ch) {
  // The colour set here differs from the normal one, so a blanked cell is also told apart by its
  // attribute. The bottom-right cell is never written, and the checks skip it too.
  FullScreen(s);
  s.con.SetAttr(0x4E);
  for (int row = 1; row <= 25; ++row) WriteAt(s, 1, row, std::string(row == 25 ? 79 : 80, ch));
  // The normal colours and the full-screen window are restored, so each test starts from the
  // fixture's state.
  SetNormalColours(s);
  FullScreen(s);
}

// defaultKey is what the field shows first, allowed lists the keys that can replace it, answer is
// the expected LastKey and keysRead is how many script keys the prompt must consume.
struct ChooseKeyCase {
  const char* name;
  std::uint8_t defaultKey;
  std::string allowed;
  const char* script;
  std::uint8_t answer;
  std::size_t keysRead;
};

class ChooseKeyTest : public ScreenTest, public ::testing::WithParamInterface<ChooseKeyCase> {};

TEST_P(ChooseKeyTest, LeavesAnswerInLastKeyAndShowsIt) {
  const ChooseKeyCase& c = GetParam();
  Type(c.script);
  // The trailing Z is never counted in keysRead, so a count one higher shows that ChooseKey read
  // past its ending key.
  Type("Z");  // must never be read
  ChooseKey(s, c.defaultKey, 50, 23, c.allowed);
  EXPECT_EQ(s.LastKey, c.answer);
  EXPECT_EQ(pc.keys.KeysRead(), c.keysRead);
  // After Esc the field is not checked, since only a shown answer must sit under the cursor.
  if (c.answer != platform::kEsc) {
    EXPECT_EQ(CharAt(50, 23), c.answer) << "the field shows the answer";
    EXPECT_EQ(Image().cursorColumn, 50) << "the cursor rests on the shown key";
    EXPECT_EQ(Image().cursorRow, 23);
  }
}

const std::string kYesNo = "YN";
// An Esc among the allowed keys makes Esc end the prompt at once.
const std::string kEscYesNo = "\x1bNY";

// For "xyn<CR>", four keys are read: x is ignored, y and then n each replace the shown answer, and
// Return accepts 'N'. When the default is not allowed, Return does nothing until an allowed key is
// shown.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ChooseKeyTest,
    ::testing::Values(ChooseKeyCase{"ReturnKeepsDefault", 'N', kYesNo, "<CR>", 'N', 1},
                      ChooseKeyCase{"SmallLetterIsUpcased", 'N', kYesNo, "y<CR>", 'Y', 2},
                      ChooseKeyCase{"LastAllowedKeyWins", 'N', kYesNo, "xyn<CR>", 'N', 4},
                      ChooseKeyCase{"EscEndsAtOnceWhenAllowed", 'N', kEscYesNo, "<ESC>", 27, 1},
                      ChooseKeyCase{"EscIgnoredWhenNotAllowed", 'N', kYesNo, "<ESC>y<CR>", 'Y', 3},
                      ChooseKeyCase{"EscAfterALetter", 'N', kEscYesNo, "y<ESC>", 27, 2},
                      // The two codes of an extended key are two keys: 0 and ';'.
                      ChooseKeyCase{"FunctionKeyIgnored", 'Y', kYesNo, "<F1><CR>", 'Y', 3},
                      // ... and the second code counts like any character ('P' for down).
                      ChooseKeyCase{"SecondCodeTakenAsCharacter", 'N', "YNP", "<DOWN><CR>", 'P', 3},
                      ChooseKeyCase{"DefaultNotAllowedWaitsForKey", 'N', "Y", "nqy<CR>", 'Y', 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenTest, ReadingAKeyPresentsTheScreenFirst) {
  // The snapshot is taken when the script reaches it after 'k', so it holds what was presented by
  // then.
  Type("k<SNAP:s>");
  s.con.Write("shown");
  EXPECT_EQ(s.ReadKey(), 'k');
  EXPECT_EQ(platform::ScreenRow(pc.display.shown, 1).substr(0, 5), "shown");
  // Once the script is used up, a further read throws instead of waiting.
  EXPECT_THROW(s.ReadKey(), platform::ScriptExhausted);
  EXPECT_EQ(platform::ScreenRow(pc.keys.snapshots.at("s"), 1).substr(0, 5), "shown");
}

TEST_F(ScreenTest, AskingWhetherAKeyWaitsPresentsTheScreenToo) {
  s.con.Write("shown");
  EXPECT_FALSE(s.KeyPressed());
  EXPECT_EQ(platform::ScreenRow(pc.display.shown, 1).substr(0, 5), "shown");
}

TEST_F(ScreenTest, ChooseKeyDiscardsKeysTypedAhead) {
  Type("{a<ESC>}y<CR>");
  // If the prompt read the waiting Esc, it would end at once, since Esc is allowed there. Getting
  // 'Y' shows the typed-ahead key was thrown away.
  EXPECT_EQ(s.ReadKey(), 'a');  // ESC is still waiting when the prompt starts
  ChooseKey(s, 'N', 10, 23, kEscYesNo);
  EXPECT_EQ(s.LastKey, 'Y');
}

TEST_F(ScreenTest, FlushKeyboardEmptiesTheBufferAndBlanksLastKey) {
  // "abc" is waiting and "d" comes later, so the flush drops b and c but not d.
  Type("{abc}d");
  EXPECT_EQ(s.ReadKey(), 'a');
  FlushKeyboard(s);
  EXPECT_EQ(s.LastKey, ' ');
  EXPECT_EQ(s.ReadKey(), 'd');
}

struct MenuKeyCase {
  const char* name;
  const char* script;
  std::uint8_t key;
  bool extended;
};

class ReadMenuKeyTest : public ScreenTest, public ::testing::WithParamInterface<MenuKeyCase> {};

TEST_P(ReadMenuKeyTest, MapsTheKeystroke) {
  const MenuKeyCase& c = GetParam();
  Type(c.script);
  // Both outputs start at values the call must overwrite, so a case passes only if ReadMenuKey
  // sets key and extended.
  std::uint8_t key = 99;
  bool extended = !c.extended;
  ReadMenuKey(s, key, extended);
  EXPECT_EQ(key, c.key);
  EXPECT_EQ(extended, c.extended);
  EXPECT_TRUE(pc.keys.Finished()) << "the whole keystroke is consumed";
}

// Arrow keys and some other extended codes map to 'u', 'd', 'l' and 'r'; any other extended code
// gives a blank. Plain keys are upcased only for ASCII letters, and Return and Esc pass through as
// their codes.
INSTANTIATE_TEST_SUITE_P(
    Keys, ReadMenuKeyTest,
    ::testing::Values(
        MenuKeyCase{"Up", "<UP>", 'u', true}, MenuKeyCase{"Down", "<DOWN>", 'd', true},
        MenuKeyCase{"Left", "<LEFT>", 'l', true}, MenuKeyCase{"Right", "<RIGHT>", 'r', true},
        MenuKeyCase{"CtrlLeft", "<C-LEFT>", 'l', true}, MenuKeyCase{"CtrlRight", "<C-RIGHT>", 'r', true},
        // Ctrl+Up and Ctrl+Down have no direction; the Alt codes do.
        MenuKeyCase{"CtrlUp", "<C-UP>", ' ', true}, MenuKeyCase{"CtrlDown", "<C-DOWN>", ' ', true},
        MenuKeyCase{"AltUp", "{<0x00><0x98>}", ' ', true}, MenuKeyCase{"CodeA0", "{<0x00><0xA0>}", 'u', true},
        MenuKeyCase{"CodeB7", "{<0x00><0xB7>}", 'd', true},
        MenuKeyCase{"CodeB4", "{<0x00><0xB4>}", 'r', true},
        MenuKeyCase{"CodeB2", "{<0x00><0xB2>}", 'l', true}, MenuKeyCase{"F1", "<F1>", ' ', true},
        MenuKeyCase{"Home", "<HOME>", ' ', true}, MenuKeyCase{"SmallLetter", "q", 'Q', false},
        MenuKeyCase{"Return", "<CR>", 13, false}, MenuKeyCase{"Escape", "<ESC>", 27, false},
        MenuKeyCase{"AccentedLetterUnchanged", "<0x82>", 0x82, false},
        // A lone 0 with nothing behind it stays a plain key.
        MenuKeyCase{"LoneZero", "<0x00>", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenTest, ReadMenuKeyParksTheCursorAtTheWindowCorner) {
  WorkWindow(s);
  WriteAt(s, 10, 10, "abc");
  Type("x");
  std::uint8_t key;
  bool extended;
  ReadMenuKey(s, key, extended);
  // WorkWindow's top-left corner is screen column 2, row 4, as the one-row ClearArea test also
  // shows.
  EXPECT_EQ(Image().cursorColumn, 2);
  EXPECT_EQ(Image().cursorRow, 4);
}

TEST_F(ScreenTest, WaitAnyKeyConsumesBothCodesOfAnExtendedKey) {
  s.LastKey = 'Y';
  Type("<SNAP:waiting><DOWN>x");
  // Both codes of the Down key are consumed, so the next ReadKey returns 'x' and LastKey keeps its
  // earlier 'Y'.
  WaitAnyKey(s);
  EXPECT_EQ(s.ReadKey(), 'x');
  EXPECT_EQ(s.LastKey, 'Y');
  const std::string shown = platform::ScreenRow(pc.keys.snapshots.at("waiting"), 23);
  // substr(2) starts at screen column 3, where the notice was shown.
  EXPECT_EQ(shown.substr(2, kPressAnyKey.size()), kPressAnyKey);
  EXPECT_EQ(Row(23), std::string(80, ' ')) << "the status line is cleared afterwards";
  EXPECT_EQ(AttrAt(3, 23), kNormalAttr);
}

struct ClearAreaCase {
  const char* name;
  int x1, y1, x2, y2;
};

class ClearAreaTest : public ScreenTest, public ::testing::WithParamInterface<ClearAreaCase> {};

// In RowBackwards x1 is greater than x2, so no cell counts as inside and nothing may be blanked.
TEST_P(ClearAreaTest, BlanksExactlyTheAreaAndLeavesTheFullScreenCurrent) {
  const ClearAreaCase& c = GetParam();
  FillScreen(s, 'X');
  ClearArea(s, static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
            static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2));
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (row == 25 && column == 80) continue;
      const bool inside = column >= c.x1 && column <= c.x2 && row >= c.y1 && row <= c.y2;
      ASSERT_EQ(CharAt(column, row), inside ? ' ' : 'X') << "column " << column << ", row " << row;
      if (inside) {
        ASSERT_EQ(AttrAt(column, row), kNormalAttr);
      }
    }
  }
  // Called with the full screen current, ClearArea leaves it current.
  EXPECT_EQ(s.con.WindowLeft(), 1);
  EXPECT_EQ(s.con.WindowTop(), 1);
  EXPECT_EQ(s.con.WindowRight(), 80);
  EXPECT_EQ(s.con.WindowBottom(), 25);
}

INSTANTIATE_TEST_SUITE_P(Areas, ClearAreaTest,
                         ::testing::Values(ClearAreaCase{"StatusLine", 2, 23, 79, 23},
                                           ClearAreaCase{"ColumnPart", 5, 10, 5, 12},
                                           ClearAreaCase{"WorkArea", 2, 4, 79, 21},
                                           ClearAreaCase{"OneCell", 7, 7, 7, 7},
                                           ClearAreaCase{"RowBackwards", 10, 5, 8, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// Inside the work window, ClearArea takes window coordinates and keeps that window current
// afterwards.
TEST_F(ScreenTest, ClearAreaOfOneRowKeepsTheCurrentWindow) {
  FillScreen(s, 'X');
  WorkWindow(s);
  ClearArea(s, 1, 1, 3, 1);  // window coordinates: screen columns 2-4 of row 4
  EXPECT_EQ(Row(4).substr(0, 6), "X   XX");
  EXPECT_EQ(s.con.WindowTop(), 4);
  EXPECT_EQ(s.con.WindowLeft(), 2);
}

// Rows 4 to 21 and 23 are blanked between columns 2 and 79. Rows 3 and 22 and the outer columns
// keep their characters, and the window is left reaching row 25.
TEST_F(ScreenTest, ClearWorkAreaBlanksWorkAreaAndStatusLineOnly) {
  FillScreen(s, 'X');
  WorkWindow(s);
  ClearWorkArea(s);
  EXPECT_EQ(Row(3), std::string(80, 'X'));
  EXPECT_EQ(Row(4), "X" + std::string(78, ' ') + "X");
  EXPECT_EQ(Row(21), "X" + std::string(78, ' ') + "X");
  EXPECT_EQ(Row(22), std::string(80, 'X'));
  EXPECT_EQ(Row(23), "X" + std::string(78, ' ') + "X");
  EXPECT_EQ(s.con.WindowBottom(), 25);
}

// Normal and prompt colours share one attribute; highlight and exit each have their own.
TEST_F(ScreenTest, ColourSchemes) {
  struct {
    void (*set)(Screen&);
    std::uint8_t attr;
  } schemes[] = {{SetNormalColours, 0x17},
                 {SetPromptColours, 0x17},
                 {SetHighlightColours, 0x70},
                 {SetExitColours, 0x07}};
  for (const auto& scheme : schemes) {
    scheme.set(s);
    EXPECT_EQ(s.con.Attr(), scheme.attr);
  }
}

TEST(TextOperations, RepeatChar) {
  // Counts of zero or less give an empty string, and large counts are cut to 81 characters.
  EXPECT_EQ(RepeatChar('-', 75), std::string(75, '-'));
  EXPECT_EQ(RepeatChar('x', 0), "");
  EXPECT_EQ(RepeatChar('x', -4), "");
  EXPECT_EQ(RepeatChar('x', 200), std::string(81, 'x')) << "cut at the text capacity";
}

TEST(TextOperations, UpperCaseChangesOnlyPlainLetters) {
  // Only a to z change; bytes above 127, digits and punctuation such as '{' stay as they are, and
  // long input is cut to 81.
  EXPECT_EQ(UpperCase("Miller/ann"), "MILLER/ANN");
  EXPECT_EQ(UpperCase("\x82t\xe9-9'z{"), "\x82T\xe9-9'Z{");
  EXPECT_EQ(UpperCase(std::string(90, 'a')), std::string(81, 'A'));
}

TEST(TextOperations, TrimRightRemovesOnlyTrailingBlanks) {
  // Only trailing spaces go: leading and inner blanks stay, and a trailing tab is kept.
  EXPECT_EQ(TrimRight("ABC   "), "ABC");
  EXPECT_EQ(TrimRight("    "), "");
  EXPECT_EQ(TrimRight("  A B "), "  A B");
  EXPECT_EQ(TrimRight("AB\t"), "AB\t");
  EXPECT_EQ(TrimRight(""), "");
}

}  // namespace
}  // namespace qeb::screen

/*
 * Tests the scripted keyboard and random source that drive the program without a terminal. Type
 * parses a script into key codes: plain bytes, named keys, extended keys as 0 then a scan code,
 * raw hex codes, UTF-8 characters, clicks, brace groups typed ahead, and snapshots. ReadKey hands
 * the codes out one at a time and throws ScriptExhausted when none are left. KeyPressed sees only
 * codes already pending, so a flush cannot eat keys meant for later waits. Snapshots capture an
 * attached Console at the program's next wait, and ScriptedRandom replays fixed draws.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/headless.h"

namespace qeb::platform {
namespace {

using Codes = std::vector<std::uint8_t>;

// Reading on until ScriptExhausted is the only way to collect every code. Any other exception
// escapes to the test.
Codes ReadAll(ScriptedKeyboard& keys) {
  Codes codes;
  try {
    for (;;) codes.push_back(keys.ReadKey());
  } catch (const ScriptExhausted&) {
  }
  return codes;
}

struct ScriptCase {
  const char* name;
  const char* script;
  Codes codes;
};

class ScriptParsing : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptParsing, TypesTheseCodes) {
  ScriptedKeyboard keys;
  keys.Type(GetParam().script);
  EXPECT_EQ(ReadAll(keys), GetParam().codes);
}

// <LT> and <LB> stand for the characters that open a name and a group, while a lone "}" is plain.
// A click and a character outside the code page each arrive as 0 followed by a marker code.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptParsing,
    ::testing::Values(
        ScriptCase{"plain", "ab Z", {'a', 'b', ' ', 'Z'}},
        ScriptCase{"named_plain_keys", "<CR><ENTER><ESC><BS><TAB>", {13, 13, 27, 8, 9}},
        ScriptCase{"arrows", "<UP><DOWN><LEFT><RIGHT>", {0, 0x48, 0, 0x50, 0, 0x4B, 0, 0x4D}},
        ScriptCase{"editing_keys",
                   "<HOME><END><PGUP><PGDN><INS><DEL>",
                   {0, 0x47, 0, 0x4F, 0, 0x49, 0, 0x51, 0, 0x52, 0, 0x53}},
        ScriptCase{"function_keys", "<F1><F10><F11><F12>", {0, 0x3B, 0, 0x44, 0, 0x85, 0, 0x86}},
        ScriptCase{"ctrl_arrows", "<C-LEFT><C-RIGHT><C-UP><C-DOWN>", {0, 0x73, 0, 0x74, 0, 0x8D, 0, 0x91}},
        ScriptCase{"escaped_brackets", "<LT>x}<LB>", {'<', 'x', '}', '{'}},
        ScriptCase{"raw_codes", "<0x00><0xff><0x82>", {0x00, 0xFF, 0x82}},
        ScriptCase{"group", "{ab<DOWN>}c", {'a', 'b', 0, 0x50, 'c'}},
        ScriptCase{"utf8_characters", "é░", {0x82, 0xB0}},  // UTF-8 of cp437 characters
        // Letters code page 437 lacks arrive as a key of their own, as they
        // do from a terminal.
        ScriptCase{"letters_outside_the_code_page", "łŐж", {0, 0xFF, 0, 0xFF, 0, 0xFF}},
        ScriptCase{"clicks", "<CLICK:1,1>{a<CLICK:80,25>}", {0, 0xFE, 'a', 0, 0xFE}},
        ScriptCase{"empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Besides bad names and hex, the list covers nested, empty or unclosed groups, a snapshot inside a
// group, and click places outside 1..80 by 1..25 or missing a coordinate. Each one must leave the
// queue empty.
TEST(ScriptParsing, RejectsMalformedScripts) {
  for (const char* bad : {"<UP", "<NOSUCH>", "<F13>", "<F0>", "<0x1G>", "<0x123>", "{ab", "{a{b}}", "{}",
                          "{<SNAP:x>}", "<SNAP:>", "<CLICK:>", "<CLICK:5>", "<CLICK:0,1>", "<CLICK:81,1>",
                          "<CLICK:1,26>", "<CLICK:1,x>", "<CLICK:,3>"}) {
    ScriptedKeyboard keys;
    EXPECT_THROW(keys.Type(bad), std::invalid_argument) << bad;
    EXPECT_TRUE(keys.Finished()) << "a rejected script must type nothing: " << bad;
  }
}

// Outside a group a key is never pending before ReadKey asks for it. Only the second code of an
// extended key shows as pressed. KeysRead counts codes, 4 here, not keys.
TEST(ScriptedKeyboard, KeysArriveOnlyWhenTheProgramWaits) {
  ScriptedKeyboard keys;
  keys.Type("ab<DOWN>");
  EXPECT_FALSE(keys.KeyPressed());  // nothing typed ahead: a flush discards nothing
  EXPECT_EQ(keys.ReadKey(), 'a');
  EXPECT_FALSE(keys.KeyPressed());
  EXPECT_EQ(keys.ReadKey(), 'b');
  EXPECT_EQ(keys.ReadKey(), 0);
  EXPECT_TRUE(keys.KeyPressed());  // the second half of the extended key waits
  EXPECT_EQ(keys.ReadKey(), 0x50);
  EXPECT_TRUE(keys.Finished());
  EXPECT_EQ(keys.KeysRead(), 4u);
  EXPECT_THROW(keys.ReadKey(), ScriptExhausted);
}

// Inside braces all three codes are pending together, so the flush drains y and z but stops at q,
// which lies outside the group.
TEST(ScriptedKeyboard, AGroupIsTypedAheadAndCanBeFlushed) {
  ScriptedKeyboard keys;
  keys.Type("{xyz}q");
  EXPECT_EQ(keys.ReadKey(), 'x');
  while (keys.KeyPressed()) keys.ReadKey();  // what a keyboard flush does
  EXPECT_EQ(keys.ReadKey(), 'q');
}

// A snapshot is taken on the ReadKey call after the key before it, so "after-a" includes the "2"
// written in response to 'a'. "end" is taken by the call that finds the script exhausted.
TEST(ScriptedKeyboard, SnapshotKeepsTheScreenWhenTheProgramNextWaits) {
  Console console;
  ScriptedKeyboard keys;
  keys.Attach(console);
  keys.Type("a<SNAP:after-a>b<SNAP:end>");
  console.Write("1");
  EXPECT_EQ(keys.ReadKey(), 'a');
  console.Write("2");  // the program reacts to 'a', then waits again
  EXPECT_EQ(keys.ReadKey(), 'b');
  console.Write("3");
  EXPECT_THROW(keys.ReadKey(), ScriptExhausted);
  ASSERT_EQ(keys.snapshots.count("after-a"), 1u);
  ASSERT_EQ(keys.snapshots.count("end"), 1u);
  EXPECT_EQ(ScreenRow(keys.snapshots["after-a"], 1).substr(0, 3), "12 ");
  EXPECT_EQ(ScreenRow(keys.snapshots["end"], 1).substr(0, 3), "123");
}

// Each click's place is told once its second code has been read, also
// among keys typed ahead; a code 0xFE that no 0 comes before is a typed
// character (■), no click.
TEST(ScriptedKeyboard, TellsWhereEachClickStood) {
  ScriptedKeyboard keys;
  keys.Type("<CLICK:3,4>{<0xFE><CLICK:80,25>b}<CLICK:1,1>");
  // Before any click has been read, the place is a default ScreenPoint.
  EXPECT_EQ(keys.LastClick(), ScreenPoint{});
  const std::vector<std::pair<std::uint8_t, ScreenPoint>> expected = {
      {0, {}},          {0xFE, {3, 4}},  {0xFE, {3, 4}}, {0, {3, 4}},
      {0xFE, {80, 25}}, {'b', {80, 25}}, {0, {80, 25}},  {0xFE, {1, 1}},
  };
  for (const auto& [code, place] : expected) {
    EXPECT_EQ(keys.ReadKey(), code);
    EXPECT_EQ(keys.LastClick(), place) << int{code};
  }
}

// The codes go in as given, after what Type queued, with no script parsing.
TEST(ScriptedKeyboard, TypeCodesAppendsSingleKeys) {
  ScriptedKeyboard keys;
  keys.Type("a");
  keys.TypeCodes({0, 0x48});
  EXPECT_EQ(ReadAll(keys), (Codes{'a', 0, 0x48}));
}

// 5 with bound 10 comes back as drawn. 7 and −1 with bound 4 both give 3, and a draw with none
// left gives 0.
TEST(ScriptedRandom, PlaysBackDrawsWithinTheBound) {
  ScriptedRandom random;
  random.draws = {5, 7, -1};
  EXPECT_EQ(random.Draw(10), 5);
  EXPECT_EQ(random.Draw(4), 3);
  EXPECT_EQ(random.Draw(4), 3);
  EXPECT_EQ(random.Draw(4), 0);  // ran out
}

}  // namespace
}  // namespace qeb::platform

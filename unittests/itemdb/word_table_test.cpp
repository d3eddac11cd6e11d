/*
 * Tests the word table that turns codes into text: TableFrom slices a 1920-byte image into
 * WordStarts (384 bytes), LetterPairs (512) and LetterCodes (1024), DecodeWord spells one word
 * from those arrays, and DecodeToken turns one code into output text while DecoderState carries
 * what earlier codes left, such as PrevCode. The tables come from support::BuildWordTable or from
 * bytes set by hand, and LoadWordTable is checked for needing the whole file, ignoring bytes past
 * it and closing its file.
 */
#include "itemdb/word_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/io_error.h"
#include "support/bank_builder.h"
#include "support/scratch_dir.h"

namespace qeb::itemdb {
namespace {

// Word 1 is THE, word 2 SYSTEM, word 108 EIGHT; the rest fill the gap.
std::vector<std::string> SampleWords() {
  // 110 words are needed so that word 110 exists and can only be reached by a two-byte code.
  std::vector<std::string> words(110, "Q");
  words[0] = "THE";
  words[1] = "SYSTEM";
  words[107] = "EIGHT";
  words[109] = "LAST";
  return words;
}

WordTable TableFrom(const std::string& bytes) {
  WordTable table;
  // The input must hold at least 1920 bytes; the three arrays sit back to back at offsets 0, 384
  // and 896.
  std::copy_n(bytes.begin(), 384, table.WordStarts.begin());
  std::copy_n(bytes.begin() + 384, 512, table.LetterPairs.begin());
  std::copy_n(bytes.begin() + 896, 1024, table.LetterCodes.begin());
  return table;
}

// Decodes a code stream, one text per code, joined by "|".
std::string DecodeAll(const WordTable& table, const std::string& bytes) {
  DecoderState state;
  std::string out;
  bool first = true;
  for (std::size_t i = 0; i < bytes.size();) {
    Code code;
    code.bytes[0] = static_cast<std::uint8_t>(bytes[i]);
    // Every lead byte from 0xEE up, including 0xFE and 0xFF, takes the following byte as its
    // second byte.
    code.length = code.bytes[0] >= 0xEE ? 2 : 1;
    if (code.length == 2) code.bytes[1] = static_cast<std::uint8_t>(bytes[i + 1]);
    i += static_cast<std::size_t>(code.length);
    if (!first) out += "|";
    first = false;
    out += DecodeToken(table, state, code);
  }
  return out;
}

struct DecodeCase {
  const char* name;
  std::string codes;
  std::string expected;
};

TEST(DecodeToken, FollowsTheCaseAndBlankRules) {
  const WordTable table = TableFrom(support::BuildWordTable(SampleWords()));
  const std::vector<DecodeCase> cases = {
      {"words in a row get one blank", "\x82\x83", "the| system"},
      {"capital first letter", "\x81\x82", "|The"},
      {"all capitals", "\x80\x82", "|THE"},
      {"both case codes", "\x80\x81\x82", "||tHE"},
      {"no blank after other codes", std::string("\x82.\xFE\x02\x83", 5), "the|.|  |system"},
      {"case code between words keeps the blank", "\x82\x81\x83", "the|| System"},
      {"empty blank run", std::string("\xFE\x00", 2), ""},
      {"literal code", "\xFF\x82", "\x82"},
      {"one-byte word 108", "\xED", "eight"},
      {"two-byte word 108", std::string("\xEE\x00", 2), "eight"},
      {"two-byte word 110", std::string("\xEE\x02", 2), "last"},
      {"line end turns capitals off", "\x80\x0A\x82", "||the"},
      {"line end drops a pending capital", "\x81\x0A\x82", "||the"},
      {"13 is a plain character and a previous code", "\x82\x0D\x83", "the|\r|system"},
      {"capital flag on a capital letter", "\x80\x81\x83", "||sYSTEM"},
      // Word numbers beyond the table spell nothing and add no blank.
      {"word 193 is unknown", "\x82\xEE\x55\x83", "the|| system"},
      {"codes 0xEF and up are unknown words", "\xEF\x01", ""},
  };
  // Case codes and line ends produce empty text, which shows as nothing between two bars; for word
  // 110, 0xEE 0x02 gives 108 + 2 = 110, which is LAST.
  for (const DecodeCase& c : cases) EXPECT_EQ(DecodeAll(table, c.codes), c.expected) << c.name;
}

TEST(DecodeWord, LetterCodesAboveTwentyFiveSpellTwoCharacters) {
  std::string bytes(1920, '\0');
  // Word starts are two bytes, little endian, counted from 1, so a start of 1 points at
  // LetterCodes[0], which holds the letter count.
  bytes[0] = 1;  // word 1 starts at LetterCodes index 1
  bytes[384 + 2 * 3] = 'X';
  bytes[384 + 2 * 3 + 1] = 'Y';  // a single code ignores its second character
  // Code 40 is above 25, so it spells both characters of its pair, AB, while code 3 spells only X.
  bytes[384 + 2 * 40] = 'A';
  bytes[384 + 2 * 40 + 1] = 'B';
  bytes[896] = 3;  // count, then the codes 3, 40, 3
  bytes[897] = 3;
  bytes[898] = 40;
  bytes[899] = 3;
  EXPECT_EQ(DecodeWord(TableFrom(bytes), 1), "XABX");
}

TEST(DecodeWord, DamagedTablesStayInsideLetterCodes) {
  std::string bytes(1920, '\0');
  bytes[384] = 'Z';
  // Word 1 starts past LetterCodes, word 2 at index 0, word 3 at the last
  // byte with a count that runs past the end.
  bytes[0] = static_cast<char>(1025 & 0xFF);
  // 1025 lies past the 1024 LetterCodes, 1024 is their last byte, and word 2's start stays 0,
  // before the first byte.
  bytes[1] = static_cast<char>(1025 >> 8);
  bytes[4] = static_cast<char>(1024 & 0xFF);
  bytes[5] = static_cast<char>(1024 >> 8);
  // The count 9 at the last byte would read nine codes that are not there.
  bytes[896 + 1023] = 9;
  const WordTable table = TableFrom(bytes);
  EXPECT_EQ(DecodeWord(table, 1), "");
  EXPECT_EQ(DecodeWord(table, 2), "");
  EXPECT_EQ(DecodeWord(table, 3), "");
  EXPECT_EQ(DecodeWord(table, 0), "");
  // Word 0 and word 193 both lie outside the 192 two-byte starts that WordStarts holds.
  EXPECT_EQ(DecodeWord(table, 193), "");
}

TEST(DecodeToken, TextIsCutAt128Characters) {
  std::string bytes(1920, '\0');
  bytes[0] = 1;
  bytes[384 + 2 * 30] = 'A';
  bytes[384 + 2 * 30 + 1] = 'B';
  bytes[896] = static_cast<char>(255);
  // 255 codes of 30 would spell 510 characters, far over the limit.
  for (int i = 1; i <= 255; ++i) bytes[static_cast<std::size_t>(896 + i)] = 30;
  const WordTable table = TableFrom(bytes);
  DecoderState state;
  // A previous word code makes this word start with a blank, which counts toward the 128
  // characters and shows as the first character of the text.
  state.PrevCode.bytes[0] = 0x82;
  Code code;
  code.bytes[0] = 0x82;
  const std::string text = DecodeToken(table, state, code);
  ASSERT_EQ(text.size(), 128u);
  EXPECT_EQ(text.substr(0, 3), " ab");
}

TEST(LoadWordTable, NeedsAllFifteenRecords) {
  support::ScratchDir dir;
  platform::FileSystem fs(dir.path());
  const std::string table = support::BuildWordTable(SampleWords());

  dir.WriteFile("WordTable.Fil", table + "trailing bytes are not read");
  WordTable loaded;
  // The table reads as SYSTEM in capitals from DecodeWord; only DecodeToken applies the case
  // rules.
  LoadWordTable(fs, loaded);
  EXPECT_EQ(DecodeWord(loaded, 2), "SYSTEM");
  EXPECT_EQ(fs.OpenHandleCount(), 0);

  // One byte short of the 1920 the table needs.
  dir.WriteFile("WordTable.Fil", table.substr(0, 1919));
  try {
    LoadWordTable(fs, loaded);
    FAIL() << "a short table must end the program";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.code, platform::kReadPastEnd);
    EXPECT_EQ(e.file, "WordTable.Fil");
  }
}

TEST(LoadWordTable, MissingFileIsAnIoError) {
  support::ScratchDir dir;
  platform::FileSystem fs(dir.path());
  WordTable loaded;
  try {
    LoadWordTable(fs, loaded);
    FAIL() << "a missing table must end the program";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.code, platform::kFileNotFound);
  }
}

}  // namespace
}  // namespace qeb::itemdb

// The chosen word table and the encoder: the program's decoder must give
// back exactly the encoded lines, whatever the text.
#include <gtest/gtest.h>

#include <random>

#include "course/bank_encoder.h"
#include "course/word_table_builder.h"

namespace qeb::course {
namespace {

// Decodes codes as the program does, line by line.
std::vector<std::string> Decode(const itemdb::WordTable& table, const std::string& codes) {
  std::vector<std::string> lines;
  std::string line;
  itemdb::DecoderState state;
  // i is advanced inside the body, by one byte for a one-byte code and by two for a two-byte code.
  for (std::size_t i = 0; i < codes.size();) {
    itemdb::Code code;
    code.bytes[0] = static_cast<std::uint8_t>(codes[i++]);
    code.length = 1;
    // A first byte of 0xEE or more makes the next byte the code's second byte, so codes are one or
    // two bytes long.
    if (code.bytes[0] >= 0xEE) {
      code.bytes[1] = static_cast<std::uint8_t>(codes[i++]);
      code.length = 2;
    }
    // Every code goes through DecodeToken with the same state, the line-ending code included,
    // before its text is used or dropped.
    const std::string text = itemdb::DecodeToken(table, state, code);
    // Code 0x0A closes the line and its own text is discarded, so bytes after the last 0x0A never
    // reach the result.
    if (code.bytes[0] == 0x0A) {
      lines.push_back(line);
      line.clear();
    } else {
      line += text;
    }
  }
  return lines;
}

std::string RandomLine(std::mt19937& rng, const std::vector<std::string>& vocabulary) {
  std::string line;
  // pick needs a non-empty vocabulary, since its upper bound is size minus one.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(vocabulary.size()) - 1);
  std::uniform_int_distribution<int> shape(0, 19);
  std::uniform_int_distribution<int> bytes(32, 255);
  // Takes 1 to 20 words but stops once the line holds 70 bytes or more, so one word can carry it
  // past 70.
  const int words = shape(rng) + 1;
  for (int w = 0; w < words && line.size() < 70; ++w) {
    std::string word = vocabulary[static_cast<std::size_t>(pick(rng))];
    // shape gives 0 to 19, so each of cases 0 to 4 hits one word in twenty and the other fifteen
    // values leave it unchanged.
    switch (shape(rng)) {
      case 0: word[0] = static_cast<char>(std::toupper(word[0])); break;
      case 1:
        for (char& c : word) c = static_cast<char>(std::toupper(c));
        break;
      case 2: word[word.size() / 2] = static_cast<char>(std::toupper(word[word.size() / 2])); break;
      // Appends one byte from 32 to 255, so spellings can end in bytes above 127.
      case 3: word += static_cast<char>(bytes(rng)); break;
      case 4: word = std::string(static_cast<std::size_t>(shape(rng)), ' ') + word; break;
      default: break;
    }
    // One gap in twenty is a double blank, so runs of blanks must survive too.
    if (w > 0) line += shape(rng) == 0 ? "  " : " ";
    line += word;
  }
  if (shape(rng) == 0) line += "   ";
  return line;
}

TEST(WordTable, RandomTextRoundTrips) {
  // A fixed seed makes the vocabulary and lines the same on every run.
  std::mt19937 rng(4711);
  std::vector<std::string> vocabulary;
  std::uniform_int_distribution<int> letter('a', 'z');
  std::uniform_int_distribution<int> length(1, 14);
  for (int i = 0; i < 600; ++i) {
    std::string word;
    for (int n = length(rng); n > 0; --n) word.push_back(static_cast<char>(letter(rng)));
    vocabulary.push_back(word);
  }
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) lines.push_back(RandomLine(rng, vocabulary));
  const itemdb::WordTable table = ChooseWordTable(lines);
  const WordCoder coder = CoderFor(table);
  // Random spellings share few letter pairs, so the 1024 letter-code bytes run out first.
  EXPECT_GT(coder.numbers.size(), 100u);
  std::string codes;
  std::size_t plain = 0;
  for (const std::string& line : lines) {
    EncodeLine(coder, line, codes);
    // The plain size counts each line plus one newline byte, the size the encoding must beat.
    plain += line.size() + 1;
  }
  EXPECT_EQ(Decode(table, codes), lines);
  EXPECT_LT(codes.size(), plain);
}

TEST(WordTable, CasesBlanksAndSpecialBytesSurvive) {
  // Lines mix case forms of one word, double and leading blanks, bytes 26, 13 and 0x82, a
  // one-letter line and an empty line; the two adjacent literals join into one line.
  const std::vector<std::string> lines = {"the system THE System the  system",
                                          "The\x1A"
                                          "the\rthe",
                                          "  the, the the",
                                          "\x82the caf\x82 the",
                                          "a",
                                          "",
                                          "word     word"};
  const itemdb::WordTable table = ChooseWordTable(lines);
  const WordCoder coder = CoderFor(table);
  // The all-capital spelling must get a number of its own, not just the lower-case one.
  ASSERT_TRUE(coder.numbers.count("THE"));
  std::string codes;
  for (const std::string& line : lines) EncodeLine(coder, line, codes);
  EXPECT_EQ(Decode(table, codes), lines);
  // The bytes that end or break an item never appear as codes of their own.
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(codes[i]);
    // A two-byte code's second byte is skipped, so only bytes standing as codes by themselves are
    // checked.
    if (b >= 0xEE) {
      ++i;
      continue;
    }
    EXPECT_NE(b, 26);
    EXPECT_NE(b, 13);
  }
}

TEST(WordTable, SpellingsStayInsideTheTable) {
  // Many long distinct words: the letter codes must still fit 1024 bytes.
  std::vector<std::string> lines;
  for (int i = 0; i < 400; ++i) {
    std::string word;
    // Each i seeds its own letter sequence; for i = 0, v runs 0, 3, 24, 171, so the word begins
    // "adyp".
    for (unsigned n = 0, v = static_cast<unsigned>(i); n < 20; ++n, v = v * 7 + 3)
      word.push_back(static_cast<char>('a' + v % 26));
    // Each word appears three times on its line, so it repeats within the text.
    lines.push_back(word + " " + word + " " + word);
  }
  const itemdb::WordTable table = ChooseWordTable(lines);
  const WordCoder coder = CoderFor(table);
  EXPECT_GT(coder.numbers.size(), 40u);
  std::string codes;
  for (const std::string& line : lines) EncodeLine(coder, line, codes);
  EXPECT_EQ(Decode(table, codes), lines);
}

}  // namespace
}  // namespace qeb::course

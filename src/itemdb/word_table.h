// The word-coded text of the banks and its decoding tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "itemdb/word_code.h"
#include "platform/file_system.h"

namespace qeb::itemdb {

// "WordTable.Fil" as the decoder holds it.
struct WordTable {
  std::array<std::uint8_t, kWordStartsBytes> WordStarts{};
  std::array<std::uint8_t, kLetterPairsBytes> LetterPairs{};
  std::array<std::uint8_t, kLetterCodesBytes> LetterCodes{};
};

// One code of a bank: one byte, or two when the first has a second byte.
struct Code {
  std::uint8_t bytes[2] = {kLineEnd, 0};
  int length = 1;
  std::uint8_t First() const { return bytes[0]; }
};

struct DecoderState {
  Code PrevCode;  // a line end at the start of an item
  bool CapNext = false;
  bool AllCaps = false;
};

// Reads the 15 records of "WordTable.Fil"; a missing or short file raises
// the I/O error report.
void LoadWordTable(platform::FileSystem& fs, WordTable& table);

std::string DecodeWord(const WordTable& table, int n);
std::string DecodeToken(const WordTable& table, DecoderState& state, const Code& code);

}  // namespace qeb::itemdb

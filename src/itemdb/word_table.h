// The word-coded text of the banks and its decoding tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace qeb::itemdb {

inline constexpr int kWordCount = 192;

// "WordTable.Fil": 384 bytes of WordStarts, 512 of LetterPairs, 1024 of LetterCodes.
struct WordTable {
  std::array<std::uint8_t, 384> WordStarts{};
  std::array<std::uint8_t, 512> LetterPairs{};
  std::array<std::uint8_t, 1024> LetterCodes{};
};

// One code of a bank: one byte, or two when the first is 0xEE or above.
struct Code {
  std::uint8_t bytes[2] = {0x0A, 0};
  int length = 1;
  std::uint8_t First() const { return bytes[0]; }
};

struct DecoderState {
  Code PrevCode;  // 0x0A at the start of an item
  bool CapNext = false;
  bool AllCaps = false;
};

// Reads the 15 records of "WordTable.Fil"; a missing or short file raises
// the I/O error report.
void LoadWordTable(platform::FileSystem& fs, WordTable& table);

std::string DecodeWord(const WordTable& table, int n);
std::string DecodeToken(const WordTable& table, DecoderState& state, const Code& code);

}  // namespace qeb::itemdb

// The word code of the bank text and the layout of the word table that
// spells its words. The decoder, the course compiler and the test data
// builders all take these facts from here, so that what one writes the
// other reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qeb::itemdb {

// Bank bytes with a meaning of their own; every other byte stands for itself.
inline constexpr std::uint8_t kLineEnd = 0x0A;
inline constexpr std::uint8_t kSkippedByte = 0x0D;    // the reader passes over it
inline constexpr std::uint8_t kBankEnd = 0x1A;        // no text follows in the bank
inline constexpr std::uint8_t kAllCapsToggle = 0x80;  // from here up every byte is a code
inline constexpr std::uint8_t kCapitaliseNext = 0x81;
inline constexpr std::uint8_t kFirstWordCode = 0x82;  // word 1; one byte up to 0xED, word 108
inline constexpr std::uint8_t kTwoByteLead = 0xEE;    // 0xEE-0xFD: a word number in two bytes
inline constexpr std::uint8_t kLastWordCode = 0xFD;
inline constexpr std::uint8_t kBlankRun = 0xFE;  // the next byte counts the blanks
inline constexpr std::uint8_t kLiteral = 0xFF;   // the next byte is the character itself

inline constexpr int kOneByteWords = 108;
inline constexpr int kWordCount = 192;

// The decoder cuts the text of one code to this many characters.
inline constexpr std::size_t kMaxCodeText = 128;

// The table spells its words in capitals; outside capitals mode the decoder
// makes small letters by adding this to every character of a word.
inline constexpr int kSmallLetterOffset = 32;

// "WordTable.Fil": 15 records of 128 bytes. WordStarts holds a 16-bit
// start (from 1) into LetterCodes for each word; LetterCodes a count byte
// and then the word's letter codes; LetterPairs the two characters of each
// letter code, of which codes 0-25 spell only the first.
inline constexpr std::size_t kWordTableRecord = 128;
inline constexpr int kLetterCodeCount = 256;
inline constexpr int kSingleLetterCodes = 26;
inline constexpr std::size_t kWordStartsBytes = 2 * kWordCount;
inline constexpr std::size_t kLetterPairsBytes = 2 * kLetterCodeCount;
inline constexpr std::size_t kLetterCodesBytes = 1024;
inline constexpr std::size_t kWordTableBytes = kWordStartsBytes + kLetterPairsBytes + kLetterCodesBytes;
static_assert(kWordTableBytes == 15 * kWordTableRecord);

constexpr bool IsWordCode(std::uint8_t b) {
  return b >= kFirstWordCode && b <= kLastWordCode;
}

// Two-byte words, blank runs and literals read one byte more.
constexpr bool HasSecondByte(std::uint8_t first) {
  return first >= kTwoByteLead;
}

// The word number of a word code (second is read only after a lead byte).
constexpr int WordNumber(std::uint8_t first, std::uint8_t second) {
  return first < kTwoByteLead ? first - kFirstWordCode + 1
                              : kOneByteWords + 256 * (first - kTwoByteLead) + second;
}

// The code of word n: one byte up to 108, two above.
std::string WordCode(int n);

// How the letters of a word are cased, and so the case codes around its
// word code. A mixed word has no codes that give it back.
enum class WordCase { kSmall, kCapitalised, kAllCaps, kMixed };

WordCase CaseOf(std::string_view letters);

// The case codes a form adds to a word code: none, 0x81 before it, or 0x80
// on either side.
int CaseCodeBytes(WordCase form);

// The codes of word n in the case form (not kMixed).
std::string CasedWordCode(int n, WordCase form);

}  // namespace qeb::itemdb

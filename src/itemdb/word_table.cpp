#include "itemdb/word_table.h"

#include <cstddef>

#include "itemdb/item_db.h"
#include "platform/letter_case.h"
#include "platform/record_file.h"

namespace qeb::itemdb {

namespace {

std::size_t ReadRecords(platform::RecordFile& file, std::uint8_t* into, std::size_t records) {
  for (std::size_t r = 0; r < records; ++r) file.Read(into + r * kWordTableRecord);
  return records;
}

}  // namespace

void LoadWordTable(platform::FileSystem& fs, WordTable& table) {
  platform::RecordFile file;
  file.Assign(fs, kWordTableName, kWordTableRecord);
  file.Open();
  ReadRecords(file, table.WordStarts.data(), table.WordStarts.size() / kWordTableRecord);
  ReadRecords(file, table.LetterPairs.data(), table.LetterPairs.size() / kWordTableRecord);
  ReadRecords(file, table.LetterCodes.data(), table.LetterCodes.size() / kWordTableRecord);
  file.Close();
}

std::string DecodeWord(const WordTable& table, int n) {
  std::string text;
  // A damaged bank may name a word the table does not hold: it spells nothing.
  if (n < 1 || n > kWordCount) return text;
  const std::size_t at = 2 * static_cast<std::size_t>(n - 1);
  const int start = table.WordStarts[at] | (table.WordStarts[at + 1] << 8);
  const int codes = static_cast<int>(table.LetterCodes.size());
  if (start < 1 || start > codes) return text;
  const int count = table.LetterCodes[static_cast<std::size_t>(start - 1)];
  // A count that runs past the end of LetterCodes stops at its last byte.
  for (int i = 1; i <= count && start + i <= codes; ++i) {
    const std::uint8_t e = table.LetterCodes[static_cast<std::size_t>(start + i - 1)];
    text.push_back(static_cast<char>(table.LetterPairs[2 * std::size_t{e}]));
    if (e >= kSingleLetterCodes) text.push_back(static_cast<char>(table.LetterPairs[2 * std::size_t{e} + 1]));
  }
  return text;
}

std::string DecodeToken(const WordTable& table, DecoderState& state, const Code& code) {
  std::string text;
  const std::uint8_t b = code.First();
  if (IsWordCode(b)) {
    const int n = WordNumber(b, code.bytes[1]);
    const bool known = n <= kWordCount;
    text = DecodeWord(table, n);
    if (!state.AllCaps)
      for (char& c : text) c = static_cast<char>(static_cast<std::uint8_t>(c) + kSmallLetterOffset);
    if (state.CapNext) {
      // The first character moves by the offset once more, back from a
      // small letter, on from anything else: in capitals mode the word
      // starts with a small letter.
      if (!text.empty()) {
        const int offset = platform::IsLowerLetter(text[0]) ? -kSmallLetterOffset : kSmallLetterOffset;
        text[0] = static_cast<char>(static_cast<std::uint8_t>(text[0]) + offset);
      }
      state.CapNext = false;
    }
    // A word unknown to the table leaves no trace but its place in the blank rule.
    if (IsWordCode(state.PrevCode.First()) && known) text.insert(text.begin(), ' ');
    state.PrevCode = code;
  } else if (b == kBlankRun) {
    text.assign(code.bytes[1], ' ');
    state.PrevCode = code;
  } else if (b == kAllCapsToggle) {
    state.AllCaps = !state.AllCaps;
  } else if (b == kCapitaliseNext) {
    state.CapNext = true;
  } else if (b == kLiteral) {
    text.push_back(static_cast<char>(code.bytes[1]));
    state.PrevCode = code;
  } else if (b == kLineEnd) {
    state.CapNext = false;
    state.AllCaps = false;
    state.PrevCode = code;
  } else {
    text.push_back(static_cast<char>(b));
    state.PrevCode = code;
  }
  if (text.size() > kMaxCodeText) text.resize(kMaxCodeText);
  return text;
}

}  // namespace qeb::itemdb

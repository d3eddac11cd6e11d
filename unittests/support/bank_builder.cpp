/*
 * Builds the item-database fixture files from readable words, texts and plans. BuildWordTable
 * spells each word with letter codes handed out by LetterCodeTable. EncodeText turns text into
 * bank codes, looking words up through WordRun. BuildBank joins encoded items and notes where each
 * begins, and WriteDataSet writes the word table, bank list, banks, item index and key file into
 * one directory. EncodeText numbers words as the word table does, so both must get the same list
 * in the same order.
 */
#include "support/bank_builder.h"

#include <fstream>
#include <map>
#include <stdexcept>

#include "itemdb/key_file.h"
#include "itemdb/word_code.h"
#include "platform/file_system.h"
#include "platform/letter_case.h"

namespace qeb::support {

namespace {

// Hands out letter codes as each is first needed. Singles take codes 0 to kSingleLetterCodes - 1,
// and pairs take kSingleLetterCodes to kLetterCodeCount - 1. Code e is spelled by bytes 2e and
// 2e+1 of pairs, the second zero for a single.
struct LetterCodeTable {
  std::string pairs = std::string(itemdb::kLetterPairsBytes, '\0');
  std::map<char, int> singles;
  std::map<std::string, int> doubles;

  int Single(char c) {
    if (auto it = singles.find(c); it != singles.end()) return it->second;
    const int e = static_cast<int>(singles.size());
    // Unlike pairs, singles have no fallback, so running out of them is an error.
    if (e >= itemdb::kSingleLetterCodes) throw std::length_error("word table: more than 26 single letters");
    singles[c] = e;
    pairs[2 * static_cast<std::size_t>(e)] = c;
    return e;
  }
  // -1 when the pair codes are used up.
  int Pair(const std::string& two) {
    if (auto it = doubles.find(two); it != doubles.end()) return it->second;
    const int e = itemdb::kSingleLetterCodes + static_cast<int>(doubles.size());
    if (e >= itemdb::kLetterCodeCount) return -1;
    doubles[two] = e;
    pairs[2 * static_cast<std::size_t>(e)] = two[0];
    pairs[2 * static_cast<std::size_t>(e) + 1] = two[1];
    return e;
  }
};

// The codes of a letter run when it names a table word, else empty.
std::string WordRun(const std::map<std::string, int>& numbers, std::string_view run) {
  // The lookup ignores case, but a run whose case is kMixed gets no code and is written letter by
  // letter.
  auto it = numbers.find(platform::UpperLetters(run));
  const itemdb::WordCase form = itemdb::CaseOf(run);
  if (it == numbers.end() || form == itemdb::WordCase::kMixed) return {};
  return itemdb::CasedWordCode(it->second, form);
}

}  // namespace

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state is checked after the write, so a failed open and a failed write both throw.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string BuildWordTable(const std::vector<std::string>& words) {
  if (words.size() > static_cast<std::size_t>(itemdb::kWordCount))
    throw std::length_error("word table: more than 192 words");
  std::string starts(itemdb::kWordStartsBytes, '\0');
  std::string codes;
  LetterCodeTable letters;
  for (std::size_t n = 0; n < words.size(); ++n) {
    const std::string& word = words[n];
    std::string wordCodes;
    for (std::size_t i = 0; i < word.size();) {
      // Greedy: each step takes the next two letters as a pair code when one exists or can still
      // be made, else one single. E.g. a first word "ABC" gets a new pair code for AB and single
      // code 0 for C.
      const int pair = i + 1 < word.size() ? letters.Pair(word.substr(i, 2)) : -1;
      if (pair >= 0) {
        wordCodes.push_back(static_cast<char>(pair));
        i += 2;
      } else {
        wordCodes.push_back(static_cast<char>(letters.Single(word[i])));
        i += 1;
      }
    }
    // The word's code count must fit in its one length byte.
    if (wordCodes.size() > 255) throw std::length_error("word table: word too long");
    // Starts are 1-based offsets into the code area, pointing at the word's length byte and stored
    // low byte first; the first word starts at 1.
    const std::size_t start = codes.size() + 1;
    starts[2 * n] = static_cast<char>(start & 0xFF);
    starts[2 * n + 1] = static_cast<char>(start >> 8);
    codes.push_back(static_cast<char>(wordCodes.size()));
    codes += wordCodes;
  }
  if (codes.size() > itemdb::kLetterCodesBytes) throw std::length_error("word table: letter codes overflow");
  // Zero padding keeps the code area, and so the table, at a fixed size.
  codes.resize(itemdb::kLetterCodesBytes, '\0');
  return starts + letters.pairs + codes;
}

std::string EncodeText(const std::vector<std::string>& words, std::string_view text) {
  std::map<std::string, int> numbers;
  // Words are numbered from 1 in list order; for a duplicate, emplace keeps the first number.
  for (std::size_t n = 0; n < words.size(); ++n) numbers.emplace(words[n], static_cast<int>(n + 1));
  // Returns the run of letters starting at i.
  auto runAt = [&](std::size_t i) {
    std::size_t end = i;
    while (end < text.size() && platform::IsLetter(text[end])) ++end;
    return text.substr(i, end - i);
  };

  std::string out;
  bool afterWord = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (platform::IsLetter(c)) {
      const std::string_view run = runAt(i);
      const std::string code = WordRun(numbers, run);
      out += code.empty() ? std::string(run) : code;
      // Only a coded word can leave the blank after it implied; a run written out letter by letter
      // resets this.
      afterWord = !code.empty();
      i += run.size();
      continue;
    }
    if (c == ' ') {
      std::size_t end = i;
      while (end < text.size() && text[end] == ' ') ++end;
      const std::size_t blanks = end - i;
      // The decoder puts the blank between two words by itself.
      const bool implied = afterWord && blanks == 1 && end < text.size() && platform::IsLetter(text[end]) &&
                           !WordRun(numbers, runAt(end)).empty();
      // The blank is dropped only when it stands alone between a coded word and a run that will
      // also be coded; all other blanks are written.
      if (!implied) {
        if (blanks < 3) {
          out.append(blanks, ' ');
        } else {
          // Runs longer than 255 are split, e.g. 600 blanks give runs of 255, 255 and 90.
          for (std::size_t left = blanks; left > 0;) {
            const std::size_t run = std::min<std::size_t>(left, 255);
            out += static_cast<char>(itemdb::kBlankRun);
            out += static_cast<char>(run);
            left -= run;
          }
        }
      }
      afterWord = false;
      i = end;
      continue;
    }
    // Bytes at or above kAllCapsToggle would be read as codes, so each gets a kLiteral prefix.
    if (static_cast<std::uint8_t>(c) >= itemdb::kAllCapsToggle) out += static_cast<char>(itemdb::kLiteral);
    out += c;
    afterWord = false;
    ++i;
  }
  return out;
}

std::string BuildBank(const std::vector<std::string>& words, const BankPlan& plan,
                      std::vector<BuiltItemRef>* refs) {
  std::string bytes;
  for (const ItemPlan& item : plan.items) {
    // The block is the offset divided by 128, and the position is the 1-based offset inside that
    // block; an item at byte 300 gets block 2, position 45. The offset is taken before the item is
    // appended, so it marks the item's first byte.
    if (refs != nullptr)
      refs->push_back(BuiltItemRef{plan.number, static_cast<std::int16_t>(bytes.size() / 128),
                                   static_cast<std::int16_t>(bytes.size() % 128 + 1)});
    bytes += item.raw ? item.text : EncodeText(words, item.text);
  }
  return bytes + plan.tail;
}

std::string ItemRefBytes(const BuiltItemRef& ref) {
  std::string out;
  for (std::int16_t v : {ref.bankNo, ref.blockNo, ref.position}) {
    // The cast to unsigned keeps a negative value's bit pattern, and each value is stored low byte
    // first.
    const auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

void WriteDataSet(const std::string& dir, const DataSetPlan& plan) {
  WriteHostFile(dir + "/WordTable.Fil", BuildWordTable(plan.words));
  std::string list;
  std::string index;
  std::vector<std::pair<std::string, std::int16_t>> keys;
  for (const BankPlan& bank : plan.banks) {
    list += std::to_string(bank.number) + "#" + bank.fileName + "\r\n";
    std::vector<BuiltItemRef> refs;
    WriteHostFile(dir + "/" + bank.fileName, BuildBank(plan.words, bank, &refs));
    for (std::size_t i = 0; i < refs.size(); ++i) {
      // Index records are numbered from 0 across all banks in the order written, so each item key
      // points at its own record.
      const auto record = static_cast<std::int16_t>(index.size() / 6);
      index += ItemRefBytes(refs[i]);
      if (!bank.items[i].key.empty()) keys.emplace_back(bank.items[i].key, record);
    }
  }
  for (const std::string& line : plan.extraListLines) list += line + "\r\n";
  WriteHostFile(dir + "/QEB~MST.FIL", list);
  WriteHostFile(dir + "/QEB~IDX.FIL", index);
  // Item keys come first and otherKeys after, all added once the other files are written.
  keys.insert(keys.end(), plan.otherKeys.begin(), plan.otherKeys.end());
  AddKeys(dir, keys);
}

void AddKeys(const std::string& dir, const std::vector<std::pair<std::string, std::int16_t>>& keys) {
  platform::FileSystem fs(dir);
  itemdb::KeyFile kf(fs);
  kf.Open();
  for (const auto& [key, record] : keys) kf.KeySearch(itemdb::KeySearchMode::kAdd, key, record);
  kf.Close();
}

}  // namespace qeb::support

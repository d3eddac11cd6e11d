// Builds item-database fixtures from readable input: the bytes of
// "WordTable.Fil", word-coded bank text, and whole data directories with
// bank list, banks, item index and key file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qeb::support {

// The 1920 bytes of "WordTable.Fil" spelling words[0] as word 1, words[1]
// as word 2, and so on (at most 192 words, in capitals). Letter pairs get
// the two-character letter codes while they last. Throws std::length_error
// when the words do not fit the tables.
std::string BuildWordTable(const std::vector<std::string>& words);

// Encodes text into bank codes. A run of letters that names a word of the
// table (in small letters, with a capital first letter, or all in
// capitals) becomes its word code, and a single blank between two such
// words is left to the decoder; "\n" is the line end, three or more blanks
// a blank run, bytes from 128 up a literal code. Everything else stands for
// itself.
std::string EncodeText(const std::vector<std::string>& words, std::string_view text);

struct ItemPlan {
  std::string key;   // empty: the item is in the bank but not in the key file
  std::string text;  // readable text, or bank codes when raw is set
  bool raw = false;
};

struct BankPlan {
  std::int16_t number = 0;
  std::string fileName;  // as listed in the bank list
  std::vector<ItemPlan> items;
  std::string tail;  // bank codes written behind the last item
};

struct DataSetPlan {
  std::vector<std::string> words;
  std::vector<BankPlan> banks;
  // Keys whose record is not an item (student keys), with their records.
  std::vector<std::pair<std::string, std::int16_t>> otherKeys;
  // Lines of the bank list beyond the "number#name" lines made from banks.
  std::vector<std::string> extraListLines;
};

// Where the item of a bank begins, as the item index stores it.
struct BuiltItemRef {
  std::int16_t bankNo;
  std::int16_t blockNo;
  std::int16_t position;
};

// The bytes of a bank file holding plan's items, and where each item begins.
std::string BuildBank(const std::vector<std::string>& words, const BankPlan& plan,
                      std::vector<BuiltItemRef>* refs = nullptr);

// The 6-byte item index record.
std::string ItemRefBytes(const BuiltItemRef& ref);

// Writes "WordTable.Fil", "QEB~MST.FIL", the bank files, "QEB~IDX.FIL" (one
// record per item, in bank order) and "QEB~KEY.FIL" (every item key with its
// index record, then otherKeys) into the host directory dir.
void WriteDataSet(const std::string& dir, const DataSetPlan& plan);

// Adds keys with their records to the key file "QEB~KEY.FIL" of dir (made
// when missing) through the program's own key insert.
void AddKeys(const std::string& dir, const std::vector<std::pair<std::string, std::int16_t>>& keys);

// Creates or replaces the host file path with bytes; throws
// std::runtime_error when it cannot.
void WriteHostFile(const std::string& path, const std::string& bytes);

}  // namespace qeb::support

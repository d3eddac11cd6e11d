// Encodes lines of text into the word-coded form of the banks, so that the
// program's decoder gives back exactly the same lines.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "itemdb/word_table.h"

namespace qeb::course {

// The words of a table by their capital spelling, with their numbers.
struct WordCoder {
  std::unordered_map<std::string, int> numbers;
};

WordCoder CoderFor(const itemdb::WordTable& table);

// Appends the codes of one line and its line end (0x0A) to out.
void EncodeLine(const WordCoder& coder, std::string_view line, std::string& out);

}  // namespace qeb::course

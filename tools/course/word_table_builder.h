// Chooses the word table for a course from its own text: the 192 words
// whose word codes save the most bank bytes, spelled with the letter pairs
// that keep the spellings within the table's 1024 letter-code bytes.
#pragma once

#include <string>
#include <vector>

#include "itemdb/word_table.h"

namespace qeb::course {

// lines: every line that will go into the banks (code page 437 bytes).
itemdb::WordTable ChooseWordTable(const std::vector<std::string>& lines);

// The table as the file "WordTable.Fil" holds it (1920 bytes).
std::string WordTableBytes(const itemdb::WordTable& table);

}  // namespace qeb::course

// Items: the lines of a test, chapter, section or question, found by key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/line_list.h"
#include "itemdb/bank_directory.h"
#include "platform/record_file.h"

namespace qeb::itemdb {

struct ItemDb;

// The item's lines (new nodes from the NodePool) and the number of line
// ends met; no lines and count 0 when the key or its bank is not found.
// maxLines 0 means no limit.
void FetchItem(ItemDb& db, std::string_view key, int maxLines, common::LineList& lines, int& count);

// The ItemRef at record of the item index (6-byte records); a failed seek
// or read raises the I/O error report.
ItemRef ReadItemRef(platform::RecordFile& index, std::int16_t record);

// The key of a bank's test item: "b" and the part of its listed name
// ("1#GEO.BNK") between the first "#" and the first ".BNK", in small letters.
std::string BankKey(std::string_view listedName);

// The key of a bank's test item as the test list finds it: a find of the
// BankKey may stop inside a longer key that begins with it, which is then
// the test item's. Empty when no key longer than "b" and starting with 'b'
// is found.
std::string FindTestItemKey(ItemDb& db, const common::LineNode& bank);

}  // namespace qeb::itemdb

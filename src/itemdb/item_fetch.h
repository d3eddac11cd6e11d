// Items: the lines of a test, chapter, section or question, found by key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/line_list.h"

namespace qeb::itemdb {

struct ItemDb;

// The item's lines (new nodes from the NodePool) and the number of line
// ends met; no lines and count 0 when the key or its bank is not found.
// maxLines 0 means no limit.
void FetchItem(ItemDb& db, std::string_view key, int maxLines, frame::LineList& lines, int& count);

// The key of a bank's test item: "b" and the part of its file name between
// the first "#" and the first ".BNK", in small letters.
std::string BankKey(const frame::LineNode& directoryNode);

}  // namespace qeb::itemdb

// Whole-tree walks over the key file: listing every stored key in key order,
// and checking the tree's shape. Both stay inside the pages the file holds
// and visit no page twice, so a damaged or looping file cannot hang them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "itemdb/key_file.h"

namespace qeb::itemdb {

// Called once per stored key (an entry that carries a record), in ascending
// key order (bytes compared unsigned, a prefix first).
using KeyVisitor = std::function<void(std::string_view key, std::int16_t record)>;

// Walks the tree from the root page. Pages come through the page cache; the
// cursor (KeyPath) is left alone. A damaged branch ends its walk quietly.
void WalkKeys(KeyFile& kf, const KeyVisitor& visit);

// Checks the tree and reports one problem per string (empty when sound):
// links or child pages past the end of the file, a page reached twice,
// broken back links, bad entry kinds, fragments running past the page or
// of a bad length, siblings out of order, keys over 32 bytes, and entries
// that carry neither a child nor a record where one is needed.
std::vector<std::string> CheckKeyTree(KeyFile& kf);

}  // namespace qeb::itemdb

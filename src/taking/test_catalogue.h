// Which tests the data disk holds, and the chapters of one test. Neither is
// stored as a list: the catalogue asks the key file for the test item of
// every bank, and a test's section list is read from its test item.
#pragma once

#include <string_view>

#include "common/line_list.h"
#include "itemdb/item_db.h"

namespace qeb::taking {

inline constexpr std::string_view kUnknownChapter = "Unknown Chapter";

// One pair of nodes per test found, in bank directory order: the test
// item's first line (its marker, then the test's key) and its title (empty
// when the item has one line). Empty when no bank holds a test.
void BuildTestCatalogue(itemdb::ItemDb& db, common::LineList& catalogue);

// The test item under key as pairs of nodes: first the test's header line
// (Number: the item's reported line count - 2) and title, then for every
// chapter line the chapter's key and title ("Unknown Chapter" when the
// chapter item has no second line). A chapter that cannot be fetched adds
// no pair; a test that cannot be fetched gives an empty list.
void LoadChapters(itemdb::ItemDb& db, std::string_view key, common::LineList& sections);

}  // namespace qeb::taking

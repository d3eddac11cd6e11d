// Test catalogues as the test list builds them: pairs of a key node and a
// title node.
#pragma once

#include <string>
#include <vector>

#include "common/line_list.h"

namespace qeb::screen {

inline common::LineList MakeCatalogue(common::NodePool& pool, const std::vector<std::string>& titles) {
  common::LineList list = nullptr;
  int number = 0;
  for (const std::string& title : titles) {
    common::LineNode* key = common::NewLineNode(pool);
    key->Text = "TEST" + std::to_string(++number);
    common::AppendLine(list, key);
    common::LineNode* titleNode = common::NewLineNode(pool);
    titleNode->Text = title;
    common::AppendLine(list, titleNode);
  }
  return list;
}

// n titles "Test 1", "Test 2", ...
inline std::vector<std::string> NumberedTitles(int n) {
  std::vector<std::string> titles;
  for (int i = 1; i <= n; ++i) titles.push_back("Test " + std::to_string(i));
  return titles;
}

}  // namespace qeb::screen

// A test "Geography" (bank key "bgeo") with one section "sec", titled
// "Capitals", whose item lists the given questions, and helpers that make
// question items and the question list of a running test.
#pragma once

#include <string>
#include <vector>

#include "common/line_list.h"
#include "support/bank_builder.h"
#include "taking/course_data.h"

namespace qeb::taking {

// A question item: header, answer key, an unused line, then body (lines
// separated by "\n").
inline support::ItemPlan QuestionItem(const std::string& key, const std::string& answer,
                                      const std::string& body) {
  return {key, "#" + key + "\n" + answer + "\n\n" + body + "\n"};
}

// "What is the capital of <place>?" with choices A-D, right answer given.
inline support::ItemPlan Capital(const std::string& key, const std::string& answer) {
  return QuestionItem(key, answer, "What is the capital?\n\nA. Lima\nB. Paris\nC. Rome\nD. Oslo");
}

inline support::DataSetPlan SectionData(const std::vector<support::ItemPlan>& questions) {
  support::DataSetPlan plan;
  plan.otherKeys = {{"ANN LEE", 0}};
  support::BankPlan bank{1, "GEO.BNK", {}, {}};
  bank.items.push_back({"bgeo", "#bgeo\nGeography\nsec\n"});
  std::string section = "#sec\nCapitals\n\n";
  for (const support::ItemPlan& q : questions) section += q.key + "\n";
  bank.items.push_back({"sec", section});
  for (const support::ItemPlan& q : questions) bank.items.push_back(q);
  plan.banks.push_back(bank);
  return plan;
}

// The question list of a test in progress: three header nodes, then one
// node per key, numbered 1, 2, ... in the order given.
inline common::LineList QuestionList(common::NodePool& pool, const std::vector<std::string>& keys) {
  common::LineList list = nullptr;
  for (const char* header : {"#sec", "Capitals", ""}) {
    common::LineNode* node = common::NewLineNode(pool);
    node->Text = header;
    common::AppendLine(list, node);
  }
  std::int16_t number = 0;
  for (const std::string& key : keys) {
    common::LineNode* node = common::NewLineNode(pool);
    node->Text = key;
    node->Number = ++number;
    common::AppendLine(list, node);
  }
  return list;
}

}  // namespace qeb::taking

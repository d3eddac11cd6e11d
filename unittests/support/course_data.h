// Data sets of n tests, one bank each, for runs of the test list and of
// the whole program: test n lives in bank n, "<stem><nn>.BNK", whose test
// item "b<stem><nn>" (small letters) is titled "<title> n" and names one
// chapter "c<nn>a" with two questions.
#pragma once

#include <cstdio>
#include <string>

#include "itemdb/item_fetch.h"
#include "support/bank_builder.h"

namespace qeb::support {

inline std::string Two(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

inline DataSetPlan CourseData(int tests, const std::string& title, const std::string& stem) {
  DataSetPlan plan;
  plan.words = {"THE", "OF", "WHAT", "IS", "CAPITAL"};
  for (int i = 1; i <= tests; ++i) {
    const std::string n = Two(i);
    BankPlan bank{static_cast<std::int16_t>(i), stem + n + ".BNK", {}, {}};
    const std::string testKey = itemdb::BankKey(bank.fileName);
    bank.items.push_back(
        {testKey, "#" + testKey + "\n" + title + " " + std::to_string(i) + "\nc" + n + "a\n"});
    bank.items.push_back({"c" + n + "a", "#c" + n + "a\nCapitals\n\nq" + n + "a1\nq" + n + "a2\n"});
    bank.items.push_back(
        {"q" + n + "a1", "#q" + n + "a1\nB\n\nWhat is the capital of France?\nA. Lyon\nB. Paris\n"});
    bank.items.push_back(
        {"q" + n + "a2", "#q" + n + "a2\nA\n\nWhat is the capital of Peru?\nA. Lima\nB. Cusco\n"});
    plan.banks.push_back(bank);
  }
  return plan;
}

}  // namespace qeb::support

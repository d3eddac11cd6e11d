// Data directories for whole-program runs: n tests of one bank each, the
// message texts, and the prescription codes.
#pragma once

#include <cstdio>
#include <string>

#include "support/bank_builder.h"
#include "support/scratch_dir.h"

namespace qeb::program {

inline std::string Two(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// Test n lives in bank n, "GEO<nn>.BNK", whose test item "bgeo<nn>" names
// one chapter "c<nn>a" with two questions.
inline support::DataSetPlan Course(int tests) {
  support::DataSetPlan plan;
  plan.words = {"THE", "OF", "WHAT", "IS", "CAPITAL"};
  for (int i = 1; i <= tests; ++i) {
    const std::string n = Two(i);
    support::BankPlan bank{static_cast<std::int16_t>(i), "GEO" + n + ".BNK", {}, {}};
    bank.items.push_back({"bgeo" + n, "#bgeo" + n + "\nGeography " + std::to_string(i) + "\nc" + n + "a\n"});
    bank.items.push_back({"c" + n + "a", "#c" + n + "a\nCapitals\n\nq" + n + "a1\nq" + n + "a2\n"});
    bank.items.push_back(
        {"q" + n + "a1", "#q" + n + "a1\nB\n\nWhat is the capital of France?\nA. Lyon\nB. Paris\n"});
    bank.items.push_back(
        {"q" + n + "a2", "#q" + n + "a2\nA\n\nWhat is the capital of Peru?\nA. Lima\nB. Cusco\n"});
    plan.banks.push_back(bank);
  }
  return plan;
}

// The message texts and, when asked for, the prescription codes, into dir
// (file names behind prefix).
inline void WriteMessageTexts(const support::ScratchDir& dir, bool prescriptions,
                              const std::string& prefix = "") {
  dir.WriteFile(
      prefix + "QEB~MSG.TXT",
      "! the welcome text\r\n#WELCOME#2\r\nWelcome to the practice tests.\r\nGood luck!\r\n#END#\r\n");
  dir.WriteFile(prefix + "TAMB.TXT", "#CLOSING#1\r\nThank you for practising.\r\n#END#\r\n");
  if (prescriptions) dir.WriteFile(prefix + "QEB~PRS.FIL", "%01Read the atlas.\r\n#END\r\n");
}

// Writes the course and the message texts into dir, or into its
// subdirectory sub.
inline void WriteCourse(const support::ScratchDir& dir, int tests, bool prescriptions = true,
                        const std::string& sub = "") {
  if (!sub.empty()) dir.MakeDir(sub);
  const std::string prefix = sub.empty() ? "" : sub + "/";
  support::WriteDataSet(sub.empty() ? dir.path() : dir.PathOf(sub), Course(tests));
  WriteMessageTexts(dir, prescriptions, prefix);
}

}  // namespace qeb::program

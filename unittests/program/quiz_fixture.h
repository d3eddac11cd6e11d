// A data directory with one test, "Quiz", whose sections exercise a whole
// test: three capitals (answers A, B, C), seventy questions (all A), one
// question with ten choices (answer J), and four questions of which the
// second is missing from the disk (answers A, -, C, D).
#pragma once

#include <string>
#include <vector>

#include "course_fixture.h"
#include "platform/headless.h"

namespace qeb::program {

inline support::ItemPlan QuizQuestion(const std::string& key, const std::string& answer,
                                      const std::string& choices) {
  return {key, "#" + key + "\n" + answer + "\n\nWhich one?\n\n" + choices + "\n"};
}

inline std::string Section(const std::string& key, const std::string& title,
                           const std::vector<std::string>& keys) {
  std::string text = "#" + key + "\n" + title + "\n\n";
  for (const std::string& k : keys) text += k + "\n";
  return text;
}

inline void WriteQuiz(const support::ScratchDir& dir) {
  const std::string abcd = "A. Lima\nB. Paris\nC. Rome\nD. Oslo";
  support::BankPlan bank{1, "QUIZ.BNK", {}, {}};
  bank.items.push_back({"bquiz", "#bquiz\nQuiz\nc1\nc2\nc3\nc4\n"});
  bank.items.push_back({"c1", Section("c1", "Three capitals", {"q1", "q2", "q3"})});
  std::vector<std::string> seventy;
  for (int i = 1; i <= 70; ++i) seventy.push_back("k" + support::Two(i));
  bank.items.push_back({"c2", Section("c2", "Seventy questions", seventy)});
  bank.items.push_back({"c3", Section("c3", "Ten choices", {"qj"})});
  bank.items.push_back({"c4", Section("c4", "One missing", {"q1", "qgone", "q3", "q4"})});
  bank.items.push_back(QuizQuestion("q1", "A", abcd));
  bank.items.push_back(QuizQuestion("q2", "B", abcd));
  bank.items.push_back(QuizQuestion("q3", "c", abcd));
  bank.items.push_back(QuizQuestion("q4", "D", abcd));
  bank.items.push_back(QuizQuestion("qj", "J", "A. a\nB. b\nC. c\nD. d\nE. e\nF. f\nG. g\nH. h\nI. i\nJ. j"));
  for (const std::string& k : seventy) bank.items.push_back(QuizQuestion(k, "A", abcd));
  support::DataSetPlan plan;
  plan.words = {"WHICH", "ONE"};
  plan.banks.push_back(bank);
  support::WriteDataSet(dir.path(), plan);
  WriteMessageTexts(dir, true);
  dir.WriteFile("QEB~PRE.FIL", "#bQuiz\r\n#cThree capitals\r\nRead: %01\r\n#END\r\n");
}

// Draws that leave n questions in the order their section lists them: each
// draw takes the last question left, which goes in front of those before.
inline void KeepItemOrder(platform::ScriptedRandom& random, int n) {
  for (int left = n; left > 0; --left) random.draws.push_back(left - 1);
}

}  // namespace qeb::program

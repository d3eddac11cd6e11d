// The question analysis of qeb-results on a small class whose figures are
// worked out by hand below, and what it does with a changed section and
// with damaged data.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "question_analysis.h"
#include "results_reader.h"
#include "section_questions.h"
#include "shared/data_dir.h"
#include "students/test_details.h"
#include "support/bank_builder.h"
#include "support/class_builder.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"

namespace qeb::results_export {
namespace {

support::ItemPlan Question(const std::string& key, const std::string& answer) {
  return {key, "#" + key + "\n" + answer + "\n\nWhich one is " + key + "?\n\nA. a\nB. b\nC. c\nD. d\n"};
}

// One test, "Algebra", whose one section "alg" lists questions q1 to q6
// with the keys A, B, C, D, A and q6Answer; "" leaves q6's item out.
support::DataSetPlan Course(const std::string& q6Answer = "B") {
  support::DataSetPlan plan;
  plan.words = {"WHICH"};
  plan.banks.push_back(support::BankPlan{1,
                                         "alg.bnk",
                                         {{"balg", "#balg\nAlgebra\nalg\n"},
                                          {"alg", "#alg\nEquations\n\nq1\nq2\nq3\nq4\nq5\nq6\n"},
                                          Question("q1", "A"),
                                          Question("q2", "B"),
                                          Question("q3", "C"),
                                          Question("q4", "D"),
                                          Question("q5", "a")},
                                         {}});
  if (!q6Answer.empty()) plan.banks[0].items.push_back(Question("q6", q6Answer));
  return plan;
}

const std::uint64_t kNow = support::SectionFingerprintOf({"q1", "q2", "q3", "q4", "q5", "q6"});
const std::uint64_t kBefore = support::SectionFingerprintOf({"q1", "q2", "q3", "q4", "q5", "q6", "q7"});

// Eight first tests, the ablest student first (right answers as digits):
//         q1 A  q2 B  q3 C  q4 D  q5 A  q6 B   right  %
//   S1    1     A     D     4     1     2      4      66.7
//   S2    1     C     D     4     1     2      4      66.7
//   S3    1     A     D     4     1     C      3      50
//   S4    1     A     3     4     B     C      3      50
//   S5    1     A     3     A     1     A      3      50
//   S6    1     D     3     B     C     A      2      33.3
//   S7    1     A     A     C     B     C      1      16.7
//   S8    1     C     B     A     D     C      1      16.7
// S1 takes the section again (all right); S9 took it when it had a
// seventh question (its recorded version differs), S10 too (no version
// recorded, but it answers a seventh question); S8's test has no version
// recorded and is counted.
std::vector<support::StudentPlan> Class() {
  return {
      {"S ONE", std::nullopt, {{"alg", "1AD412"}, {"alg", "123412"}}},
      {"S TWO", std::nullopt, {{"alg", "1CD412"}}},
      {"S THREE", std::nullopt, {{"alg", "1AD41C"}}},
      {"S FOUR", std::nullopt, {{"alg", "1A34BC"}}},
      {"S FIVE", std::nullopt, {{"alg", "1A3A1A"}}},
      {"S SIX", std::nullopt, {{"alg", "1D3BCA"}}},
      {"S SEVEN", std::nullopt, {{"alg", "1AACBC"}}},
      {"S EIGHT", std::nullopt, {{"alg", "1CBADC"}}},
      {"S NINE", std::nullopt, {{"alg", "1B3412"}}},
      {"S TEN", std::nullopt, {{"alg", "1B34121"}}},
  };
}

std::optional<students::TestDetails> ClassDetails(std::size_t student, std::size_t test) {
  if (student == 7 || student == 9) return std::nullopt;
  const std::int64_t saved = 1'780'000'000 + static_cast<std::int64_t>(student * 3600 + test * 86400);
  return students::TestDetails{saved - 600, saved, student == 8 ? kBefore : kNow, "acct"};
}

class QebResultsItems : public ::testing::Test {
 protected:
  support::ScratchDir scratch;
  std::string data;
  void SetUp() override {
    scratch.MakeDir("data");
    data = scratch.PathOf("data");
  }
  void Write(const support::DataSetPlan& course, const std::vector<support::StudentPlan>& students) {
    support::WriteDataSet(data, course);
    support::WriteClass(data, students, ClassDetails);
  }
  support::ToolRun Run(const std::vector<std::string>& args) {
    return support::RunTool("qeb-results", scratch, args);
  }
};

TEST_F(QebResultsItems, TheStatisticsOfASmallClassAreThoseWorkedOutByHand) {
  Write(Course(), Class());
  course::DataDir dir(data);
  ASSERT_EQ(course::OpenDataDir(dir), std::nullopt);
  const ClassResults results = ReadClassResults(dir);
  const SectionQuestions questions = ReadSectionQuestions(dir.db, results.sections[0]);
  ASSERT_TRUE(questions.fetched);
  EXPECT_EQ(questions.fingerprint, kNow);
  std::vector<UnreadableTest> unreadable;
  const SectionAnalysis a = AnalyseSection(results, 0, questions, Attempts::kFirst, unreadable);
  EXPECT_TRUE(unreadable.empty());

  EXPECT_EQ(a.tests, 8);
  EXPECT_EQ(a.leftOut, 2);         // S9 and S10
  EXPECT_EQ(a.withoutVersion, 1);  // S8
  // Percentages 66.7 66.7 50 50 50 33.3 16.7 16.7: mean 21/48.
  EXPECT_NEAR(*a.mean, 43.75, 1e-9);
  EXPECT_NEAR(*a.median, 50.0, 1e-9);
  // Right answers 4 4 3 3 3 2 1 1: variance 9.875 / 8 = 1.234375, of six questions.
  EXPECT_NEAR(*a.sd, std::sqrt(1.234375) / 6 * 100, 1e-9);
  // p q over the questions: 0, 0, .234375, .25, .25, .1875.
  EXPECT_NEAR(*a.kr20, 1.2 * (1 - 0.921875 / 1.234375), 1e-9);
  EXPECT_NEAR(*a.sem, *a.sd * std::sqrt(1 - *a.kr20), 1e-9);

  struct Expected {
    int correct;
    std::array<int, 4> choices;
    std::optional<double> discrimination;  // Pearson r of right (0/1) and the rest's %
    double upperLower;                     // upper group S1, S2; lower group S7, S8
    std::vector<FlagKind> flags;
  };
  const std::vector<Expected> expected = {
      {8, {8, 0, 0, 0}, std::nullopt, 0, {FlagKind::kTooEasy}},
      {0, {5, 0, 2, 1}, std::nullopt, 0, {FlagKind::kTooHard}},
      // S1-S3, the upper group among them, choose D over the key C.
      {3,
       {1, 1, 3, 3},
       -35 / std::sqrt(1.875 * 4600),
       0,
       {FlagKind::kDoesNotDiscriminate, FlagKind::kProbableWrongKey}},
      {4, {2, 1, 1, 4}, 30 / std::sqrt(2.0 * 1950), 100, {}},
      {4, {4, 2, 1, 1}, 30 / std::sqrt(2.0 * 1950), 100, {}},
      {2, {2, 2, 4, 0}, 25 / std::sqrt(1.5 * 2350), 100, {FlagKind::kTooHard}},
  };
  ASSERT_EQ(a.questions.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("question " + std::to_string(i + 1));
    const QuestionResult& q = a.questions[i];
    EXPECT_EQ(q.attempts, 8);
    EXPECT_EQ(q.correct, expected[i].correct);
    EXPECT_NEAR(*q.facility, expected[i].correct * 100.0 / 8, 1e-9);
    for (std::size_t letter = 0; letter < 4; ++letter)
      EXPECT_EQ(q.choices[letter], expected[i].choices[letter]);
    EXPECT_EQ(q.discrimination.has_value(), expected[i].discrimination.has_value());
    if (q.discrimination) {
      EXPECT_NEAR(*q.discrimination, 100 * *expected[i].discrimination, 1e-9);
    }
    EXPECT_NEAR(*q.upperLower, expected[i].upperLower, 1e-9);
    std::vector<FlagKind> flags;
    for (const Flag& flag : q.flags) flags.push_back(flag.kind);
    EXPECT_EQ(flags, expected[i].flags);
  }
  EXPECT_EQ(a.questions[2].flags[1].numbers, "the upper group (2 tests) chose D twice, the key C 0 times");
  EXPECT_EQ(a.questions[0].flags[0].numbers, "100.0 % right, at or above 90 %");

  // Every test: S1's second one (all right) counts too.
  const SectionAnalysis all = AnalyseSection(results, 0, questions, Attempts::kAll, unreadable);
  EXPECT_EQ(all.tests, 9);
  EXPECT_EQ(all.questions[2].correct, 4);
  const SectionAnalysis last = AnalyseSection(results, 0, questions, Attempts::kLast, unreadable);
  EXPECT_EQ(last.tests, 8);
  EXPECT_EQ(last.questions[2].correct, 4);
}

// Too few tests, or no spread of scores, leave the statistics open.
TEST_F(QebResultsItems, WhatCannotBeComputedIsNull) {
  Write(Course(), {{"S ONE", std::nullopt, {{"alg", "123412"}}}});
  const support::ToolRun one = Run({"items", "--format", "json", data});
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_NE(one.out.find("\"tests\": 1, \"mean\": 100.0, \"median\": 100.0, \"sd\": null, \"kr20\": null, "
                         "\"sem\": null, \"left_out\": 0"),
            std::string::npos)
      << one.out;
  EXPECT_NE(one.out.find("\"facility\": 100.0, \"discrimination\": null, \"upper_lower\": null"),
            std::string::npos)
      << one.out;
}

// The forms of the output: every number of the hand-worked class in CSV,
// the flags with their reasons in the table, the documented JSON shape.
TEST_F(QebResultsItems, WritesTheAnalysisAsCsvTextAndJson) {
  Write(Course(), Class());
  const support::ToolRun csv = Run({"items", "--format", "csv", data});
  EXPECT_EQ(csv.exitCode, 0) << csv.err;
  const std::string head = "Algebra,Equations,alg,8,43.8,50.0,18.5,0.304,15.5,2,";
  EXPECT_EQ(
      csv.out,
      "Test,Section,Section key,Tests,Mean,Median,SD,KR-20,SEM,Left out,Position,Question key,Question,"
      "Answer,Attempts,Correct,Facility,Discrimination,Upper-lower,A,B,C,D,E,F,G,H,I,J,Skipped,Flags,"
      "Facility today,From earlier versions\r\n" +
          head + "1,q1,Which one is q1?,A,8,8,100.0,,0.0,8,0,0,0,0,0,0,0,0,0,0,too easy,100.0,0\r\n" + head +
          "2,q2,Which one is q2?,B,8,0,0.0,,0.0,5,0,2,1,0,0,0,0,0,0,0,too hard,0.0,0\r\n" + head +
          "3,q3,Which one is q3?,C,8,3,37.5,-37.7,0.0,1,1,3,3,0,0,0,0,0,0,0,"
          "does not discriminate; probable wrong key,37.5,0\r\n" +
          head + "4,q4,Which one is q4?,D,8,4,50.0,48.0,100.0,2,1,1,4,0,0,0,0,0,0,0,,50.0,0\r\n" + head +
          "5,q5,Which one is q5?,A,8,4,50.0,48.0,100.0,4,2,1,1,0,0,0,0,0,0,0,,50.0,0\r\n" + head +
          "6,q6,Which one is q6?,B,8,2,25.0,42.1,100.0,2,2,4,0,0,0,0,0,0,0,0,too hard,25.0,0\r\n");

  const support::ToolRun text = Run({"items", "--format", "text", data});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  for (const char* line :
       {"Algebra \u2014 Equations (alg)\n",
        "  8 tests (each student's first test of the section); mean 43.8 %, median 50.0 %, sd 18.5, KR-20 "
        "0.304, "
        "SEM 15.5\n",
        "  2 tests left out: taken on another version of the section.\n",
        "  1 test counted though saved without the section's version (before it was recorded).\n",
        "        ! probable wrong key: the upper group (2 tests) chose D twice, the key C 0 times\n",
        "        ! too hard: 0.0 % right, below 30 %\n", "[C=3] D=3"})
    EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;

  const support::ToolRun json = Run({"items", "--format", "json", "--section", "alg", data});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out.rfind(
                "{\"sections\": [\n  {\"key\": \"alg\", \"test\": \"Algebra\", \"title\": \"Equations\", "
                "\"tests\": 8, \"mean\": 43.8, \"median\": 50.0, \"sd\": 18.5, \"kr20\": 0.304, \"sem\": "
                "15.5, \"left_out\": 2, ",
                0),
            0u)
      << json.out;
  EXPECT_NE(
      json.out.find("{\"position\": 3, \"key\": \"q3\", \"text\": \"Which one is q3?\", \"answer\": \"C\", "
                    "\"attempts\": 8, \"correct\": 3, \"facility\": 37.5, \"discrimination\": -37.7, "
                    "\"upper_lower\": 0.0, \"choices\": {\"A\": 1, \"B\": 1, \"C\": 3, \"D\": 3}, "
                    "\"skipped\": 0, \"upper_choices\": {\"A\": 0, \"B\": 0, \"C\": 0, \"D\": 2}, \"flags\": "
                    "[\"does not discriminate\", \"probable wrong key\"], \"correct_today\": 3, "
                    "\"facility_today\": 37.5, \"from_earlier_versions\": 0, \"key_changed_answers\": 0, "
                    "\"choice_gone_answers\": 0}"),
      std::string::npos)
      << json.out;
  EXPECT_EQ(json.out.substr(json.out.size() - 6), "]}\n]}\n");
  // Not a terminal: rows for a program.
  EXPECT_EQ(Run({"items", data}).out, csv.out);
  EXPECT_EQ(Run({"items", "--section", "nothing", data}).exitCode, 1);
}

// Damage never stops the analysis: what cannot be read is named on
// stderr, the rest is analysed, and the exit code says so.
TEST_F(QebResultsItems, UnreadableItemsAndCodesAreNamedAndTheRestAnalysed) {
  struct Case {
    const char* name;
    support::DataSetPlan course;
    std::string s1Answers;
    std::string problem;
    int tests;
    std::size_t questions;
  };
  const std::vector<Case> cases = {
      {"a code no test holds", Course(), "1AD4x2",
       "S ONE: record 0: answer code 0x78 of question 5 is none the program writes; the test is left out", 7,
       6},
      {"a question that cannot be fetched", Course(""), "1AD412", "section alg, question 6 (q6): ", 8,
       5},  // the reason is the item database's
      {"a key that names no choice", Course("E"), "1AD412",
       "section alg, question 6 (q6): its answer key \"E\" names none of its 4 choices; it is not analysed",
       8, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<support::StudentPlan> students = Class();
    students[0].tests[0].answers = c.s1Answers;
    Write(c.course, students);
    const support::ToolRun r = Run({"items", "--format", "json", data});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("\"tests\": " + std::to_string(c.tests) + ","), std::string::npos) << r.out;
    std::size_t questions = 0;
    for (std::size_t at = 0; (at = r.out.find("\"position\"", at)) != std::string::npos; ++at) ++questions;
    EXPECT_EQ(questions, c.questions);
  }

  // A section whose item is gone: said, and nothing else is lost.
  support::DataSetPlan course = Course();
  course.banks[0].items[0].text = "#balg\nAlgebra\nalg\nc2\n";
  course.banks[0].items.push_back({"c2", "#gone\nGone\n"});
  std::vector<support::StudentPlan> students = Class();
  students.push_back({"S GONE", std::nullopt, {{"gone", "1"}}});
  Write(course, students);
  const support::ToolRun r = Run({"items", "--format", "csv", data});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("section gone: its item cannot be fetched from the data disk"), std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("\r\nAlgebra,Equations,alg,8,"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qeb::results_export

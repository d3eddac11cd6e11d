// The question analysis of qeb-results on a small class whose figures are
// worked out by hand below, and what it does with a changed section and
// with damaged data.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "results_export/html_report.h"
#include "results_export/item_report.h"
#include "results_export/question_analysis.h"
#include "results_export/report_parts.h"
#include "results_export/results_reader.h"
#include "results_export/section_questions.h"
#include "results_export/text_table.h"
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
// with the keys A, B, C, D, A and q6Answer; "" leaves q6's item out. With
// seventh, the section has gained a question q7 (key C).
support::DataSetPlan Course(const std::string& q6Answer = "B", bool seventh = false) {
  support::DataSetPlan plan;
  plan.words = {"WHICH"};
  plan.banks.push_back(support::BankPlan{
      1,
      "alg.bnk",
      {{"balg", "#balg\nAlgebra\nalg\n"},
       {"alg", std::string("#alg\nEquations\n\nq1\nq2\nq3\nq4\nq5\nq6\n") + (seventh ? "q7\n" : "")},
       Question("q1", "A"),
       Question("q2", "B"),
       Question("q3", "C"),
       Question("q4", "D"),
       Question("q5", "a")},
      {}});
  if (!q6Answer.empty()) plan.banks[0].items.push_back(Question("q6", q6Answer));
  if (seventh) plan.banks[0].items.push_back(Question("q7", "C"));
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

// Runs qeb-results with its standard output on a terminal columns wide;
// what it wrote there, without the terminal's carriage returns.
std::string RunOnTerminal(const std::vector<std::string>& args, unsigned short columns) {
  winsize size{};
  size.ws_col = columns;
  size.ws_row = 25;
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return "openpty failed";
  const std::string tool = std::string(QEB_BINARY_DIR) + "/tools/qeb-results";
  std::vector<char*> argv = {const_cast<char*>(tool.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(slave, STDOUT_FILENO);
    ::close(master);
    ::close(slave);
    ::setenv("TZ", support::kToolZone, 1);
    ::execv(tool.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(slave);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  ::close(master);
  ::waitpid(child, nullptr, 0);
  out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
  return out;
}

class QebResultsItems : public ::testing::Test {
 protected:
  support::ScratchDir scratch;
  std::string data;
  void SetUp() override {
    scratch.MakeDir("data");
    data = scratch.PathOf("data");
  }
  void Write(const support::DataSetPlan& course, const std::vector<support::StudentPlan>& students,
             const support::DetailsPlan& details = ClassDetails) {
    support::WriteDataSet(data, course);
    support::WriteClass(data, students, details);
  }
  // The analysis of the section "alg" with each student's first test.
  SectionAnalysis Analyse() {
    course::DataDir dir(data);
    EXPECT_EQ(course::OpenDataDir(dir), std::nullopt);
    const ClassResults results = ReadClassResults(dir);
    questions = ReadSectionQuestions(dir.db, results.sections[0]);
    std::vector<UnreadableTest> unreadable;
    return AnalyseSection(results, 0, questions, Attempts::kFirst, unreadable);
  }
  SectionQuestions questions;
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
  EXPECT_NEAR(*a.followedMean, 43.75, 1e-9);
  // The mean score takes every first test as saved, S9's 5 of 6 and S10's
  // 6 of 7 too: (26/6 + 6/7) / 10.
  EXPECT_EQ(a.scoredTests, 10);
  EXPECT_NEAR(*a.meanScore, (26.0 / 6 + 6.0 / 7) * 10, 1e-9);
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
  EXPECT_NE(one.out.find("\"scored_tests\": 1, \"mean\": 100.0, \"tests\": 1, \"followed_mean\": 100.0, "
                         "\"median\": 100.0, \"sd\": null, \"kr20\": null, \"sem\": null, \"left_out\": 0"),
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
  const std::string head = "Algebra,Equations,alg,10,51.9,8,43.8,50.0,18.5,0.304,15.5,2,";
  EXPECT_EQ(
      csv.out,
      "Test,Section,Section key,Scored tests,Mean,Tests,Followed mean,Median,SD,KR-20,SEM,Left out,Position,"
      "Question key,Question,"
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
        "  10 tests (each student's first test of the section); mean 51.9 % as saved\n",
        "  8 tests analysed: followed mean 43.8 % (over the questions followed to today's), median 50.0 %, "
        "sd "
        "18.5, KR-20 0.304, SEM 15.5\n",
        "  2 tests left out: taken on another version of the section.\n",
        "  1 test counted though saved without the section's version (before it was recorded).\n",
        "        ! probable wrong key: the upper group (2 tests) chose D twice, the key C 0 times\n",
        "        ! too hard: 0.0 % right, below 30 %\n", "[C=3] D=3"})
    EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;

  const support::ToolRun json = Run({"items", "--format", "json", "--section", "alg", data});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(
      json.out.rfind(
          "{\"sections\": [\n  {\"key\": \"alg\", \"test\": \"Algebra\", \"title\": \"Equations\", "
          "\"scored_tests\": 10, \"mean\": 51.9, \"tests\": 8, \"followed_mean\": 43.8, \"median\": 50.0, "
          "\"sd\": 18.5, \"kr20\": 0.304, \"sem\": 15.5, \"left_out\": 2, ",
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
  // The table by default, also where the output is no terminal (a pager,
  // a file): rows only when asked for.
  EXPECT_EQ(Run({"items", data}).out, text.out);
  EXPECT_EQ(Run({"items", "--section", "nothing", data}).exitCode, 1);
}

// The mean score of a section's tests is one figure in every output, as
// saved and not cut to whole percentages: over every test, (26/6 + 6/7 +
// 1) / 11 of the hand-worked class is 56.3 % (the shown percentages 66,
// 66, 50, ... average 55.9), with S9's and S10's tests, which the analysis
// leaves out, counted as saved; the analysis's own mean over the questions
// it follows is the followed mean.
TEST_F(QebResultsItems, TheMeanScoreIsOneFigureInEveryOutput) {
  Write(Course(), Class());
  const support::ToolRun summary = Run({"summary", data});
  EXPECT_NE(summary.out.find(" 10     11    56.3     100\n"), std::string::npos) << summary.out;
  const support::ToolRun text = Run({"items", "--attempts", "all", data});
  EXPECT_NE(text.out.find("  11 tests (every test of the section); mean 56.3 % as saved\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  9 tests analysed: followed mean "), std::string::npos) << text.out;
  const support::ToolRun csv = Run({"items", "--format", "csv", "--attempts", "all", data});
  EXPECT_NE(csv.out.find("\r\nAlgebra,Equations,alg,11,56.3,9,"), std::string::npos) << csv.out;
  const support::ToolRun json = Run({"items", "--format", "json", "--attempts", "all", data});
  EXPECT_NE(json.out.find("\"scored_tests\": 11, \"mean\": 56.3, \"tests\": 9, \"followed_mean\": "),
            std::string::npos)
      << json.out;
  const support::ToolRun report =
      Run({"report", "--attempts", "all", data, "-o", scratch.PathOf("class.html")});
  EXPECT_EQ(report.exitCode, 0) << report.err;
  const std::string page = scratch.ReadFile("class.html");
  EXPECT_NE(page.find("10 students, 11 tests; mean score 56.3 %, best 100%."), std::string::npos);
  EXPECT_NE(
      page.find("11 tests (every test of the section): mean score 56.3 %; 9 tests analysed: followed mean "),
      std::string::npos);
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
  EXPECT_NE(r.out.find("\r\nAlgebra,Equations,alg,10,51.9,8,"), std::string::npos) << r.out;
}

// The flags' thresholds hold at their boundaries: right in 9 of 10 tests
// is too easy (90 % or more), right in 3 of 10 is not too hard (below 30 %
// only).
TEST_F(QebResultsItems, FlagsHoldAtTheirBoundaries) {
  const std::vector<std::string> answers = {"123412", "12341A", "123A1A", "1A34BA", "1A3A1A",
                                            "1AA4B2", "1A3ABA", "1AAA1A", "1AA4BA", "BAAABA"};
  std::vector<support::StudentPlan> students;
  for (std::size_t s = 0; s < answers.size(); ++s)
    students.push_back(
        {"S" + std::string(1, static_cast<char>('A' + s)) + " LEE", std::nullopt, {{"alg", answers[s]}}});
  Write(Course(), students, [](std::size_t student, std::size_t) {
    const std::int64_t saved = 1'780'000'000 + static_cast<std::int64_t>(student * 3600);
    return std::optional<students::TestDetails>({saved - 600, saved, kNow, "acct"});
  });
  const SectionAnalysis a = Analyse();
  ASSERT_EQ(a.tests, 10);
  auto has = [](const QuestionResult& q, FlagKind kind) {
    return std::any_of(q.flags.begin(), q.flags.end(), [kind](const Flag& f) { return f.kind == kind; });
  };
  struct Case {
    std::size_t question;  // from 0
    int correct;
    FlagKind kind;
    bool flagged;
  };
  for (const Case& c : std::vector<Case>{{0, 9, FlagKind::kTooEasy, true},
                                         {1, 3, FlagKind::kTooHard, false},
                                         {5, 2, FlagKind::kTooHard, true},
                                         {2, 6, FlagKind::kTooEasy, false}}) {
    SCOPED_TRACE("question " + std::to_string(c.question + 1));
    EXPECT_EQ(a.questions[c.question].correct, c.correct);
    EXPECT_EQ(has(a.questions[c.question], c.kind), c.flagged);
  }
  ASSERT_FALSE(a.questions[0].flags.empty());
  EXPECT_EQ(a.questions[0].flags[0].numbers, "90.0 % right, at or above 90 %");
}

// KR-20 is taken over the tests counted, not over each question's
// attempts: a test saved without details before the section gained q7
// counts q7 as not right. Worked by hand (right answers per test; p per
// question over the 5 or 3 tests):
//   mixed:  L1 6 (q1-q6 only), N1 5, N2 4, N3 2, N4 1: variance 3.44;
//           p q summed 1.52 (q7: 3 of 5 right); KR-20 7/6 (1 - 1.52/3.44).
//   legacy: L1 6, L2 3, L3 3: variance 2; p q summed 10/9 (q7: none of 3);
//           KR-20 7/6 (1 - 5/9).
TEST_F(QebResultsItems, KrTwentyIsTakenOverTheTestsWhenAnOldTestLacksANewQuestion) {
  const std::uint64_t seven = support::SectionFingerprintOf({"q1", "q2", "q3", "q4", "q5", "q6", "q7"});
  struct Case {
    const char* name;
    std::vector<std::string> legacy;  // saved without details, before q7
    std::vector<std::string> current;
    int q7Attempts;
    double kr20;
    const char* json;
  };
  const std::vector<Case> cases = {
      {"mixed",
       {"123412"},
       {"1234BA3", "12AA1A3", "1AA4BAA", "BAAABA3"},
       4,
       7.0 / 6 * (1 - 1.52 / 3.44),
       "\"kr20\": 0.651"},
      {"legacy", {"123412", "123ABA", "BA341A"}, {}, 0, 7.0 / 6 * (1 - 5.0 / 9), "\"kr20\": 0.519"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<support::StudentPlan> students;
    for (const std::string& answers : c.legacy)
      students.push_back({std::string(1, static_cast<char>('A' + students.size())) + " OLD",
                          std::nullopt,
                          {{"alg", answers}}});
    for (const std::string& answers : c.current)
      students.push_back({std::string(1, static_cast<char>('A' + students.size())) + " NEW",
                          std::nullopt,
                          {{"alg", answers}}});
    const std::size_t legacy = c.legacy.size();
    Write(Course("B", true), students, [legacy, seven](std::size_t student, std::size_t) {
      if (student < legacy) return std::optional<students::TestDetails>();
      return std::optional<students::TestDetails>({1'780'000'000 - 600, 1'780'000'000, seven, "acct"});
    });
    const SectionAnalysis a = Analyse();
    EXPECT_EQ(a.tests, static_cast<int>(c.legacy.size() + c.current.size()));
    EXPECT_EQ(a.withoutVersion, static_cast<int>(c.legacy.size()));
    ASSERT_EQ(a.questions.size(), 7u);
    EXPECT_EQ(a.questions[6].attempts, c.q7Attempts);
    ASSERT_TRUE(a.kr20.has_value());
    EXPECT_NEAR(*a.kr20, c.kr20, 1e-9);
    const support::ToolRun json = Run({"items", "--format", "json", data});
    EXPECT_NE(json.out.find(c.json), std::string::npos) << json.out;
  }
}

// A figure that is no finite number is written as none in every form:
// null in JSON, an empty field in CSV, a dash in the table and the page.
TEST(ItemReport, NoFigureIsWrittenAsNotANumberOrInfinity) {
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  ClassResults results;
  results.sections.push_back({"alg", "alg", "Algebra", "Equations", true});
  CourseQuestion question;
  question.position = 1;
  question.key = "q1";
  question.text = "Which one?";
  question.choices = {"a", "b"};
  question.answer = 'A';
  question.readable = true;
  SectionAnalysis a;
  a.tests = 2;
  a.meanScore = inf;
  a.followedMean = nan;
  a.median = inf;
  a.sd = -inf;
  a.kr20 = nan;
  a.sem = inf;
  QuestionResult q;
  q.question = &question;
  q.attempts = 2;
  q.facility = nan;
  q.discrimination = inf;
  q.upperLower = -inf;
  a.questions.push_back(q);
  const std::vector<SectionAnalysis> sections = {a};

  std::ostringstream jsonOut, csvOut, textOut;
  WriteItemsJson(jsonOut, results, sections);
  WriteItemsCsv(csvOut, results, sections);
  WriteItemsText(textOut, results, sections, Attempts::kFirst);
  const std::string json = jsonOut.str(), csv = csvOut.str(), text = textOut.str();
  const std::string page = QuestionsPart(a, Attempts::kFirst);
  for (const std::string& out : {json, csv, text, page}) {
    std::string lower = out;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(lower.find("nan"), std::string::npos) << out;
    EXPECT_EQ(lower.find("inf"), std::string::npos) << out;
  }
  EXPECT_NE(
      json.find("\"mean\": null, \"tests\": 2, \"followed_mean\": null, \"median\": null, \"sd\": null, "
                "\"kr20\": null, \"sem\": null"),
      std::string::npos)
      << json;
  EXPECT_NE(json.find("\"facility\": null, \"discrimination\": null, \"upper_lower\": null"),
            std::string::npos)
      << json;
  EXPECT_NE(csv.find("\r\nAlgebra,Equations,alg,0,,2,,,,,,0,1,q1,Which one?,A,2,0,,,,"), std::string::npos)
      << csv;
  EXPECT_NE(text.find("mean - % as saved"), std::string::npos) << text;
  EXPECT_NE(
      text.find("followed mean - % (over the questions followed to today's), median - %, sd -, KR-20 -, "
                "SEM -"),
      std::string::npos)
      << text;

  // The class report's overview draws no bar for an average that is no
  // finite number; the section with a number keeps its bar.
  ClassResults three;
  three.sections = {{"a", "a", "T", "Not a number", true},
                    {"b", "b", "T", "Infinite", true},
                    {"c", "c", "T", "Counted", true}};
  std::vector<SectionSummary> summaries(3);
  for (std::size_t s = 0; s < summaries.size(); ++s) summaries[s].section = s;
  summaries[0].averageLatest = nan;
  summaries[1].averageLatest = inf;
  summaries[2].averageLatest = 62.0;
  const std::string overview = Overview(three, summaries);
  EXPECT_NE(overview.find("Counted"), std::string::npos) << overview;
  EXPECT_NE(overview.find("62%"), std::string::npos) << overview;
  for (const char* none : {"Not a number", "Infinite", "nan", "inf", "-2147483648"})
    EXPECT_EQ(overview.find(none), std::string::npos) << none << "\n" << overview;
}

// On a terminal narrower than the table, every line fits it: short
// headings, each question's text on its own line (cut to the width);
// a terminal wide enough gets the one-line rows of the full table.
TEST_F(QebResultsItems, TheTableFitsTheTerminal) {
  support::DataSetPlan course = Course();
  const std::string longText =
      "Which one of the following equations has a solution that is a whole number, if any?";
  course.banks[0].items[2].text = "#q1\nA\n\n" + longText + "\n\nA. a\nB. b\nC. c\nD. d\n";
  Write(course, Class());
  const std::string narrow = RunOnTerminal({"items", data}, 80);
  std::size_t widest = 0;
  std::istringstream lines(narrow);
  for (std::string line; std::getline(lines, line);) widest = std::max(widest, TextWidth(line));
  EXPECT_LE(widest, 80u) << narrow;
  EXPECT_NE(narrow.find("\n  #  Key  Ans  Tried  Right   Fac.  Disc.    U-L  Choices\n"), std::string::npos)
      << narrow;
  EXPECT_NE(narrow.find("\n      Which one is q2?\n"), std::string::npos) << narrow;
  EXPECT_NE(narrow.find("\n      " + longText.substr(0, 73) + "\u2026\n"), std::string::npos) << narrow;
  EXPECT_NE(narrow.find("\n        ! probable wrong key: the upper group (2 tests) chose D twice, the key C\n"
                        "          0 times\n"),
            std::string::npos)
      << narrow;

  const std::string wide = RunOnTerminal({"items", data}, 200);
  EXPECT_NE(wide.find("Upper-lower  Choices            Question\n"), std::string::npos) << wide;
  EXPECT_NE(wide.find("[B=0] C=2 D=1  Which one is q2?\n"), std::string::npos) << wide;
  EXPECT_NE(wide.find("KR-20 0.304, SEM 15.5\n"), std::string::npos) << wide;
}

// When no question can be flagged the table says so in one line, and a
// window of days without a saved test says that instead of nothing.
TEST_F(QebResultsItems, SaysWhenNothingCanBeJudgedOrNoTestIsInTheWindow) {
  std::vector<support::StudentPlan> three = Class();
  three.resize(3);
  three[0].tests.resize(1);
  Write(Course(), three);
  for (const auto& [attempts, line] : std::vector<std::pair<std::string, std::string>>{
           {"first", "\n  flags need at least 5 tests; 3 here; try --attempts all\n"},
           {"all", "\n  flags need at least 5 tests; 3 here\n"}}) {
    const support::ToolRun r = Run({"items", "--format", "text", "--attempts", attempts, data});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("! "), std::string::npos) << r.out;
  }
  Write(Course(), Class());
  EXPECT_EQ(Run({"items", "--format", "text", data}).out.find("flags need"), std::string::npos);

  const support::ToolRun none = Run({"items", "--format", "text", "--until", "2020-01-01", data});
  EXPECT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("no saved test falls in the window (saved on 2020-01-01 or earlier)"),
            std::string::npos)
      << none.err;
  const support::ToolRun some = Run({"items", "--format", "text", "--since", "2020-01-01", data});
  EXPECT_EQ(some.err.find("no saved test"), std::string::npos) << some.err;
}

}  // namespace
}  // namespace qeb::results_export

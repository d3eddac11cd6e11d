// The class report of qeb-results on a class that has practised for a
// term: each student's part stays the same size however many tests the
// student saved (the last ones listed, the questions missed counted per
// question), and a section taken by many students shows how their latest
// percentages spread instead of a bar each; every student's latest
// percentage stays on the page, in the table of students.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "results_export/student_part.h"
#include "support/bank_builder.h"
#include "support/class_builder.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"

namespace qeb::results_export {
namespace {

support::ItemPlan Question(const std::string& key, const std::string& answer) {
  return {key, "#" + key + "\n" + answer + "\n\nWhich one is " + key + "?\n\nA. a\nB. b\nC. c\nD. d\n"};
}

// "Algebra", one section "alg" of six questions keyed A, B, C, D, A, B.
support::DataSetPlan Course() {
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
                                          Question("q5", "A"),
                                          Question("q6", "B")},
                                         {}});
  // "Geometry", one section "geo" of twelve questions, all keyed A.
  plan.banks.push_back(support::BankPlan{2, "geo.bnk", {{"bgeo", "#bgeo\nGeometry\ngeo\n"}}, {}});
  std::string list = "#geo\nAngles\n\n";
  for (int q = 1; q <= 12; ++q) {
    list += "g" + std::to_string(q) + "\n";
    plan.banks[1].items.push_back(Question("g" + std::to_string(q), "A"));
  }
  plan.banks[1].items.insert(plan.banks[1].items.begin() + 1, {"geo", list});
  return plan;
}

constexpr std::size_t kTermTests = 25;
constexpr std::size_t kOthers = 44;  // with one test each: 45 students took the section

// The first student saves kTermTests tests, a day apart: q3 is missed
// in every one (answered A), q5 in every second one from the second on
// (answered B, then skipped). The others save one test each, all right.
std::vector<support::StudentPlan> Term() {
  std::vector<support::StudentPlan> students = {{"ANN LEE", std::nullopt, {}}};
  for (std::size_t t = 0; t < kTermTests; ++t)
    students[0].tests.push_back({"alg", t % 2 == 0 ? "12A412" : t % 4 == 1 ? "12A4B2" : "12A4S2"});
  // Then one test of Geometry that misses every question, the last but one
  // skipped.
  students[0].tests.push_back({"geo", "BBBBBBBBBBSB"});
  for (std::size_t s = 0; s < kOthers; ++s) {
    const std::string name = std::string(1, static_cast<char>('A' + s % 26)) +
                             std::string(1, static_cast<char>('A' + s / 26)) + " KING";
    students.push_back({name, std::nullopt, {{"alg", "123412"}}});
  }
  return students;
}

std::optional<students::TestDetails> TermDetails(std::size_t student, std::size_t test) {
  const std::int64_t saved = 1'780'000'000 + static_cast<std::int64_t>(test * 86400 + student * 60);
  std::vector<std::string> keys = {"q1", "q2", "q3", "q4", "q5", "q6"};
  if (student == 0 && test == kTermTests) {
    keys.clear();
    for (int q = 1; q <= 12; ++q) keys.push_back("g" + std::to_string(q));
  }
  return students::TestDetails{saved - 600, saved, support::SectionFingerprintOf(keys),
                               student == 0 ? "ann.lee" : "other"};
}

// The text of html from its first from to the next until.
std::string Between(const std::string& html, const std::string& from, const std::string& until) {
  const std::size_t start = html.find(from);
  if (start == std::string::npos) return "";
  return html.substr(start, html.find(until, start + from.size()) - start);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

TEST(QebResultsReport, ATermOfTestsIsCondensedToWhatAPersonReads) {
  support::ScratchDir scratch;
  scratch.MakeDir("data");
  scratch.MakeDir("out");
  support::WriteDataSet(scratch.PathOf("data"), Course());
  support::WriteClass(scratch.PathOf("data"), Term(), TermDetails);
  const support::ToolRun r = support::RunTool(
      "qeb-results", scratch, {"report", scratch.PathOf("data"), "-o", scratch.PathOf("out/r.html")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string html = scratch.ReadFile("out/r.html");

  // Ann's part: her section with each question she missed and in how many
  // tests, the most missed first; her last tests only, the latest first.
  const std::string ann = Between(html, "<section id=\"student-1\"", "</section>");
  ASSERT_FALSE(ann.empty());
  EXPECT_NE(ann.find("<td>25<td>83%<td>83%<td>3 \u00d725, 5 \u00d712\n"), std::string::npos) << ann;
  const std::string tests = Between(ann, "<table class=\"tests\">", "</table>");
  EXPECT_EQ(Count(tests, "<tr><td>"), kTestsListed) << tests;
  EXPECT_NE(ann.find("<td>1<td>0%<td>0%<td>1 \u00d71, 2 \u00d71, 3 \u00d71, 4 \u00d71, 5 \u00d71, 6 \u00d71, "
                     "7 \u00d71, 8 \u00d71, 9 \u00d71, 10 \u00d71 and 2 more\n"),
            std::string::npos)
      << ann;
  EXPECT_NE(ann.find("The last 10 tests (the 16 earlier ones are in the export), the latest first"),
            std::string::npos);
  const std::size_t geometry = tests.find("<td>1<td>0% (0/12)"), latest = tests.find("<td>25<td>83% (5/6)"),
                    before = tests.find("<td>24<td>66% (4/6)");
  EXPECT_NE(geometry, std::string::npos) << tests;
  EXPECT_LT(geometry, latest) << tests;
  EXPECT_LT(latest, before) << tests;
  EXPECT_NE(
      tests.find("<td>1 (B), 2 (B), 3 (B), 4 (B), 5 (B), 6 (B), 7 (B), 8 (B), 9 (B), 10 (B), 11 (skipped), "
                 "12 (B)\n"),
      std::string::npos)
      << tests;
  EXPECT_NE(tests.find("<td>3 (A), 5 (B)\n"), std::string::npos) << tests;
  EXPECT_NE(tests.find("<td>3 (A), 5 (skipped)\n"), std::string::npos) << tests;
  EXPECT_EQ(tests.find("<td>16<td>"), std::string::npos) << "an earlier test is listed";
  // Someone with one test has it listed.
  const std::string other = Between(html, "<section id=\"student-2\"", "</section>");
  EXPECT_NE(other.find("Every test, the latest first"), std::string::npos) << other;
  EXPECT_NE(other.find("<td>1<td>100% (6/6)"), std::string::npos) << other;

  // The section of 45 students: how they spread, not a bar each; each
  // one's latest percentage is in the table of students, which leads to
  // their parts.
  const std::string section = Between(html, "<h3>Algebra \u2014 Equations", "</section>");
  EXPECT_NE(section.find("latest 80% to 89%"), std::string::npos) << section;
  EXPECT_EQ(section.find("ANN"), std::string::npos) << section;
  const std::string table = Between(html, "<table class=\"latest\">", "</table>");
  EXPECT_EQ(Count(table, "<tr><td><a href=\"#student-"), 1 + kOthers);
  EXPECT_NE(table.find("LEE, ANN</a><td class=\"strong\">83%<td class=\"weak\">0%\n"), std::string::npos)
      << table;
}

// Damage in many tests is named in full on stderr; the page lists the
// first problems and says how many more there are.
TEST(QebResultsReport, ThePageListsTheFirstProblems) {
  support::ScratchDir scratch;
  scratch.MakeDir("data");
  scratch.MakeDir("out");
  std::vector<support::StudentPlan> students = Term();
  for (std::size_t s = 1; s < students.size(); ++s) students[s].tests[0].answers = "12341x";
  support::WriteDataSet(scratch.PathOf("data"), Course());
  support::WriteClass(scratch.PathOf("data"), students, TermDetails);
  const support::ToolRun r = support::RunTool(
      "qeb-results", scratch, {"report", scratch.PathOf("data"), "-o", scratch.PathOf("out/r.html")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Count(r.err, "answer code 0x78"), kOthers) << r.err;
  const std::string problems = Between(scratch.ReadFile("out/r.html"), "<div class=\"problems\">", "</div>");
  EXPECT_EQ(Count(problems, "answer code 0x78"), 20u) << problems;
  EXPECT_NE(problems.find("<li>and " + std::to_string(kOthers - 20) +
                          " more, which qeb-results names on standard error</li>"),
            std::string::npos)
      << problems;
}

}  // namespace
}  // namespace qeb::results_export

// The layout of questions and menus as the program will draw them.
#include "shared/course_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qeb::course {
namespace {

Question MakeQuestion(const std::vector<std::pair<QuestionLineKind, std::string>>& lines) {
  Question q;
  q.answer = "A";
  for (const auto& [kind, text] : lines) q.lines.push_back({kind, text, {"q.txt", 1}});
  return q;
}

constexpr auto kText = QuestionLineKind::kText;
constexpr auto kChoice = QuestionLineKind::kChoice;
constexpr auto kEmpty = QuestionLineKind::kEmpty;

TEST(CourseLayout, ChoiceAAlwaysHasAnEmptyRowAboveIt) {
  // The answer menu's start slot, twenty blanks, is drawn on the row above choice A.
  struct Case {
    const char* name;
    std::vector<std::pair<QuestionLineKind, std::string>> source;
    std::vector<std::string> laidOut;
  };
  // An empty row is inserted above choice A unless the row before A is already empty. With no
  // question text at all, that empty row becomes the first row.
  const Case cases[] = {
      {"plain Aiken question",
       {{kText, "Q?"}, {kChoice, "A. x"}, {kChoice, "B. y"}},
       {"Q?", "", "A. x", "B. y"}},
      {"empty row already there", {{kText, "Q?"}, {kEmpty, ""}, {kChoice, "A. x"}}, {"Q?", "", "A. x"}},
      {"short line above A", {{kText, "Q?"}, {kText, "1"}, {kChoice, "A. x"}}, {"Q?", "1", "", "A. x"}},
      {"no question text", {{kChoice, "A. x"}}, {"", "A. x"}},
  };
  for (const Case& c : cases) {
    Diagnostics diag;
    // The laid-out rows are compared whole, so an inserted row must sit exactly before "A. x".
    EXPECT_EQ(LayOutQuestion(MakeQuestion(c.source), diag), c.laidOut) << c.name;
    EXPECT_TRUE(diag.errors.empty()) << c.name;
  }
}

TEST(CourseLayout, TheInsertedRowCountsTowardsSixteenLines) {
  // There are 15 text lines, then the inserted empty row, then choice A, which makes 17 rows. That
  // is one over the sixteen allowed, and the error must report 17.
  std::vector<std::pair<QuestionLineKind, std::string>> lines(15, {kText, "Line"});
  lines.push_back({kChoice, "A. x"});
  Diagnostics diag;
  LayOutQuestion(MakeQuestion(lines), diag);
  ASSERT_EQ(diag.errors.size(), 1u);
  EXPECT_NE(diag.errors[0].message.find("17 lines"), std::string::npos) << diag.errors[0].message;
}

// Tests are numbered from 1 with bank files T1.BNK, T2.BNK and so on, and each is placed at the
// line equal to its bank number. Every chapter holds one question of two choices.
Course CourseOf(const std::vector<std::pair<std::string, std::vector<std::string>>>& tests) {
  Course course;
  int bank = 0;
  for (const auto& [title, chapters] : tests) {
    Test test;
    test.bank = ++bank;
    test.bankFile = "T" + std::to_string(bank) + ".BNK";
    test.title = title;
    test.place = {"course.toml", bank};
    for (const std::string& chapterTitle : chapters) {
      Chapter chapter;
      chapter.title = chapterTitle;
      chapter.questions.push_back(MakeQuestion({{kText, "Q?"}, {kChoice, "A. x"}, {kChoice, "B. y"}}));
      test.chapters.push_back(chapter);
    }
    course.tests.push_back(test);
  }
  return course;
}

TEST(CourseLayout, WarnsWhereMenusOrPrescriptionsWouldGoWrong) {
  struct Case {
    const char* name;
    Course course;
    const char* warning;  // nullptr: no warning
  };
  const std::string wide = "A chapter of the test";
  Course singleChoice = CourseOf({{"World Geography", {wide}}});
  // Removing choice B leaves a question with a single choice.
  singleChoice.tests[0].chapters[0].questions[0].lines.pop_back();
  // The course title "Geography" is too narrow for its menu while "World Geography" is wide
  // enough. The two test titles differ only in case and still count as the same title.
  const Case cases[] = {
      {"titles wide enough", CourseOf({{"World Geography", {wide}}}), nullptr},
      {"course menu narrower than its exit items", CourseOf({{"Geography", {wide}}}),
       "course menu is too narrow"},
      {"section menu narrower than its exit items", CourseOf({{"World Geography", {"Rivers"}}}),
       "section menu is too narrow"},
      {"two tests of one title", CourseOf({{"World Geography", {wide}}, {"WORLD GEOGRAPHY", {wide}}}),
       "another test has the same title"},
      {"two chapters of one title", CourseOf({{"World Geography", {wide, wide}}}),
       "another chapter of the test has the same title"},
      {"a question of a single choice", singleChoice, "single choice"},
  };
  for (const Case& c : cases) {
    Diagnostics diag;
    LayOutCourse(c.course, diag);
    EXPECT_TRUE(diag.errors.empty()) << c.name;
    // A null warning means the course must lay out with no warning at all.
    if (c.warning == nullptr) {
      EXPECT_TRUE(diag.warnings.empty()) << c.name << ": " << diag.warnings[0].message;
      continue;
    }
    ASSERT_EQ(diag.warnings.size(), 1u) << c.name;
    EXPECT_NE(diag.warnings[0].message.find(c.warning), std::string::npos)
        << c.name << ": " << diag.warnings[0].message;
  }
}

// A welcome line is written only when the program will show it as text:
// lines beginning with "%%" are its control lines, "%a%" is text.
TEST(CourseLayout, WelcomeLinesFollowTheProgramsControlLineRule) {
  struct Case {
    const char* line;
    bool refused;
  };
  // Only a line that begins with "%%" and has more after it is refused. "%%" alone and "%%" later
  // in the line are accepted.
  const Case cases[] = {
      {"%a% of the marks", false}, {"50%% of the marks", false}, {"%%abc", true}, {"%%", false}};
  for (const Case& c : cases) {
    Course course = CourseOf({{"World Geography", {"A chapter of the test"}}});
    course.welcome.push_back({c.line, {"course.toml", 1}});
    Diagnostics diag;
    const DataPlan plan = LayOutCourse(course, diag);
    // A line is refused exactly when laying out the course gives an error.
    EXPECT_EQ(!diag.errors.empty(), c.refused) << c.line;
    if (c.refused) continue;
    // An accepted line must appear unchanged among the lines of the plan's message file.
    EXPECT_NE(std::find(plan.messageFile.begin(), plan.messageFile.end(), c.line), plan.messageFile.end())
        << c.line;
  }
}

}  // namespace
}  // namespace qeb::course

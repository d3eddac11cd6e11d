// What the program could not show is refused with the file and line, and a
// refused build writes nothing.
#include <gtest/gtest.h>

#include "course/course_build.h"
#include "shared/course_layout.h"
#include "support/scratch_dir.h"

namespace qeb::course {
namespace {

std::string TestToml(int bank, const std::string& title, const std::string& chapters) {
  return "[[test]]\nbank = " + std::to_string(bank) + "\nfile = \"T" + std::to_string(bank) +
         ".BNK\"\ntitle = \"" + title + "\"\n" + chapters;
}

std::string ChapterToml(const std::string& key, const std::string& extra = "") {
  return "[[test.chapter]]\nkey = \"" + key + "\"\ntitle = \"The chapter " + key +
         "\"\nquestions = \"q.txt\"\n" + extra;
}

// A minimal Aiken question that passes every check, used wherever the refusal comes from
// course.toml.
const char* const kGoodQuestion = "Question?\nA. yes\nB. no\nANSWER: A\n";

struct Refusal {
  const char* name;
  std::string toml;
  std::string questions;
  const char* file;  // the file the error names
  int line;
  const char* words;
};

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(CourseRefusals, EachRefusalNamesItsPlaceAndWritesNothing) {
  std::string thirtyOne;
  for (int t = 1; t <= 31; ++t) thirtyOne += TestToml(t, "Test", ChapterToml("c" + std::to_string(t)));
  const std::string one = TestToml(1, "Test", ChapterToml("c1"));
  const Refusal cases[] = {
      {"key over 32 bytes", one, "Q?\nA. x\nANSWER: A\nKEY: " + std::string(33, 'k') + "\n", "q.txt", 1,
       "at most 32"},
      {"key of a student's form", one, "Q?\nA. x\nB. y\nANSWER: A\nKEY: O'NEIL ANN\n", "q.txt", 1,
       "form of a student's name"},
      {"duplicate keys", one, "Q?\nA. x\nANSWER: A\nKEY: same\nQ?\nA. x\nANSWER: A\nKEY: same\n", "q.txt", 5,
       "duplicate key \"same\""},
      {"section key over 13", TestToml(1, "Test", ChapterToml("abcdefghijklmn")), kGoodQuestion,
       "course.toml", 5, "never match in the section report"},
      {"more than 30 tests", thirtyOne, kGoodQuestion, "course.toml", 241, "more than 30 tests"},
      {"more than 10 choices", one,
       "Q?\n" + Repeat("A. 1\n", 0) +
           "A. 1\nB. 2\nC. 3\nD. 4\nE. 5\nF. 6\nG. 7\nH. 8\nI. 9\nJ. 10\nK. 11\nANSWER: A\n",
       "q.txt", 12, "at most 10 choices"},
      {"more than 4 lines in a choice", one, "Q?\nA. x\n   2\n   3\n   4\n   5\nANSWER: A\n", "q.txt", 6,
       "more than 4 lines"},
      {"choice wrapped past 4 lines", one, "Q?\nA. " + Repeat("wrapping words ", 22) + "\nANSWER: A\n",
       "q.txt", 2, "more than 4 lines"},
      {"more than 16 question lines", one, Repeat("Line\n", 15) + "A. x\nB. y\nANSWER: A\n", "q.txt", 1,
       "at most 16"},
      {"line over 80 characters",
       TestToml(1, "Test", ChapterToml("c1", "header = \"" + std::string(81, 'h') + "\"\n")), kGoodQuestion,
       "course.toml", 5, "at most 80"},
      {"word too long to wrap", one, "Q " + std::string(76, 'w') + "\nA. x\nANSWER: A\n", "q.txt", 1,
       "too long to wrap"},
      {"test title that does not fit the course menu", TestToml(1, std::string(69, 't'), ChapterToml("c1")),
       kGoodQuestion, "course.toml", 1, "at most 68 fit its menu"},
      {"chapter title that does not fit the section menu",
       TestToml(1, "Test",
                "[[test.chapter]]\ntitle = \"" + std::string(70, 't') + "\"\nquestions = \"q.txt\"\n"),
       kGoodQuestion, "course.toml", 5, "at most 69 fit its menu"},
      {"character without code page 437 form", one, "Price in \xE2\x82\xAC?\nA. x\nANSWER: A\n", "q.txt", 1,
       "code page 437"},
      {"question line starting with #", one, "#2 tag?\nA. x\nANSWER: A\n", "q.txt", 1, "end the item"},
      {"question line wrapped to start with #", one, std::string(72, 'w') + " #tag?\nA. x\nANSWER: A\n",
       "q.txt", 1, "end the item"},
      {"welcome line wrapped to start with !", "welcome = \"" + std::string(71, 'w') + " !\"\n" + one,
       kGoodQuestion, "course.toml", 1, "may not begin with"},
      {"bank file not a DOS name",
       "[[test]]\nbank = 1\nfile = \"toolongname.bnk\"\ntitle = \"T\"\n" + ChapterToml("c1"), kGoodQuestion,
       "course.toml", 1, "DOS name"},
      {"text without its quotes", "[[test]]\nbank = 1\nfile = \"T1.BNK\"\ntitle = World Geography\n",
       kGoodQuestion, "course.toml", 4, "(a text goes in quotes: title = \"World Geography\")"},
      // Read as a boolean, a float and a date: the same hint, with the line's own key and text.
      {"text without its quotes, read as true",
       "[[test]]\nbank = 1\nfile = \"T1.BNK\"\ntitle = The Water Cycle\n", kGoodQuestion, "course.toml", 4,
       "(a text goes in quotes: title = \"The Water Cycle\")"},
      {"text without its quotes, read as false",
       TestToml(1, "Test", ChapterToml("c1", "header = Forests  \n")), kGoodQuestion, "course.toml", 9,
       "(a text goes in quotes: header = \"Forests\")"},
      {"text without its quotes, read as nan",
       TestToml(1, "Test", ChapterToml("c1", "header = Night skies\n")), kGoodQuestion, "course.toml", 9,
       "(a text goes in quotes: header = \"Night skies\")"},
      {"text without its quotes, read as inf", "welcome = Islands\n" + one, kGoodQuestion, "course.toml", 1,
       "(a text goes in quotes: welcome = \"Islands\")"},
      {"mix_choices that is no flag", TestToml(1, "Test", ChapterToml("c1", "mix_choices = \"no\"\n")),
       kGoodQuestion, "course.toml", 9, "must be true or false"},
      {"prescription code not defined",
       TestToml(1, "Test", ChapterToml("c1", "prescription = \"See %07\"\n")), kGoodQuestion, "course.toml",
       9, "names no prescription code"},
  };
  for (const Refusal& c : cases) {
    support::ScratchDir dir;
    dir.WriteFile("src/course.toml", c.toml);
    dir.WriteFile("src/q.txt", c.questions);
    Diagnostics diag;
    BuildFigures figures;
    // A refused build must report failure, give at least one error, and leave no "out" directory
    // behind.
    EXPECT_FALSE(BuildCourse(dir.PathOf("src"), dir.PathOf("out"), diag, figures)) << c.name;
    ASSERT_FALSE(diag.errors.empty()) << c.name;
    const Diagnostic& e = diag.errors[0];
    // Only the file name is compared, since place.file may carry the directory in front of it.
    EXPECT_EQ(std::filesystem::path(e.place.file).filename(), c.file) << c.name << ": " << e.message;
    EXPECT_EQ(e.place.line, c.line) << c.name << ": " << e.message;
    EXPECT_NE(e.message.find(c.words), std::string::npos) << c.name << ": " << e.message;
    EXPECT_FALSE(dir.Exists("out")) << c.name;
  }
}

// LayOutCourse is called directly on a Course built in memory, so 32766 questions are reached
// without writing any source files.
TEST(CourseRefusals, MoreThan32767ItemsAreRefused) {
  Course course;
  course::Test test{1, "BIG.BNK", "Big", {}, {"course.toml", 1}};
  Chapter chapter;
  chapter.key = "big";
  chapter.title = "All";
  Question q;
  q.answer = "A";
  q.lines = {{QuestionLineKind::kText, "Q?", {}}, {QuestionLineKind::kChoice, "A. x", {}}};
  // 32766 questions, plus one item for the test and one for the chapter, make 32768, one more than
  // the 32767 allowed.
  chapter.questions.assign(32766, q);  // with the test and the chapter: 32768 items
  chapter.questions.back().place = {"big.txt", 7};
  test.chapters.push_back(chapter);
  course.tests.push_back(test);
  Diagnostics diag;
  LayOutCourse(course, diag);
  ASSERT_EQ(diag.errors.size(), 1u);
  EXPECT_NE(diag.errors[0].message.find("at most 32767"), std::string::npos);
  EXPECT_EQ(diag.errors[0].place.file, "big.txt");
  EXPECT_EQ(diag.errors[0].place.line, 7);
}

// Eleven chapters in one test still build. The eleventh chapter draws a single warning, "only the
// first 10", and no error.
TEST(CourseRefusals, ElevenChaptersOnlyWarn) {
  std::string chapters;
  for (int c = 1; c <= 11; ++c) chapters += ChapterToml("c" + std::to_string(c));
  support::ScratchDir dir;
  dir.WriteFile("src/course.toml", TestToml(1, "A test of eleven chapters", chapters));
  dir.WriteFile("src/q.txt", kGoodQuestion);
  Diagnostics diag;
  BuildFigures figures;
  EXPECT_TRUE(BuildCourse(dir.PathOf("src"), dir.PathOf("out"), diag, figures));
  ASSERT_EQ(diag.warnings.size(), 1u);
  EXPECT_NE(diag.warnings[0].message.find("only the first 10"), std::string::npos);
}

}  // namespace
}  // namespace qeb::course

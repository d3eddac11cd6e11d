// Choices of imported questions are mixed at compile time, as the bank
// they come from would show them: by an order drawn from the question's
// key, so that a rebuild and a round trip through qeb-dump --source give
// the same bytes; and a chapter whose answers are mostly one letter warns.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "course/course_build.h"
#include "course/course_reader.h"
#include "course/course_writer.h"
#include "lms/moodle_xml_reader.h"
#include "shared/choice_mix.h"
#include "shared/course_layout.h"
#include "shared/data_dir_reader.h"
#include "support/scratch_dir.h"

namespace qeb::course {
namespace {

namespace fs = std::filesystem;

// Each key is tried with every choice count from 1 to 10; the checks below ask that the order
// depend on nothing but the key and the count, and that it be a true permutation.
TEST(ChoiceMix, TheOrderIsAPermutationThatTheKeyAloneGives) {
  for (std::size_t count = 1; count <= 10; ++count) {
    for (const char* key : {"geo-1", "geo-2", "a", ""}) {
      std::vector<std::size_t> order = ChoiceOrder(key, count);
      // A second call with the same key and count must give the same vector, which is what lets
      // two builds of one source give the same bytes.
      EXPECT_EQ(order, ChoiceOrder(key, count)) << key;
      // After sorting, a permutation of 0..count-1 reads 0, 1, ..., count-1, so the loop below
      // catches any index missing or repeated. For count 4, an order {2,0,3,1} sorts to {0,1,2,3}.
      std::sort(order.begin(), order.end());
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(order[i], i) << key << " " << count;
    }
  }
  // Over many keys the first choice lands on every letter about equally.
  std::map<std::size_t, int> placeOfFirst;
  // Four hundred keys, "chapter-0" to "chapter-399", each ordering four choices, tally where
  // choice 0 lands.
  for (int n = 0; n < 400; ++n) {
    const std::vector<std::size_t> order = ChoiceOrder("chapter-" + std::to_string(n), 4);
    // The distance from begin to the position of index 0 is the new place, 0 to 3, of the choice
    // that was first; banks write the right choice first.
    ++placeOfFirst[static_cast<std::size_t>(std::find(order.begin(), order.end(), 0) - order.begin())];
  }
  // Every one of the four places must have been hit at least once.
  ASSERT_EQ(placeOfFirst.size(), 4u);
  for (const auto& [place, times] : placeOfFirst) {
    // With 400 orders over 4 places, the even share is 100 per place; the bounds 60 and 140 allow
    // 40 either way.
    EXPECT_GT(times, 60) << place;
    EXPECT_LT(times, 140) << place;
  }
}

// Four choices, the right one first as banks write them; then a
// true/false question.
std::string RightFirstBank(int questions) {
  // Question n reads "Question n?{" with one "=right n" choice and three "~wrong" choices, the
  // right one always first. The true/false question is added after them, so with 8 questions it
  // becomes the ninth.
  std::string gift;
  for (int q = 1; q <= questions; ++q) {
    const std::string n = std::to_string(q);
    gift += "Question " + n + "?{\n=right " + n + "\n~wrong " + n + "a\n~wrong " + n + "b\n~wrong " + n +
            "c\n}\n\n";
  }
  return gift + "The sun is hot.{T}\n";
}

// Both chapters read the same file, so the chapter keyed "mixed" and the chapter keyed "kept"
// differ only in the mix_choices = false line of the second.
std::string TwoChapters(const std::string& file) {
  return "[[test]]\nbank = 1\nfile = \"MIX.BNK\"\ntitle = \"Mixed choices\"\n"
         "[[test.chapter]]\nkey = \"mixed\"\ntitle = \"Chapter mixed\"\nquestions = \"" +
         file +
         "\"\n"
         "[[test.chapter]]\nkey = \"kept\"\ntitle = \"Chapter kept\"\nquestions = \"" +
         file + "\"\nmix_choices = false\n";
}

// The items of a chapter's questions, by key.
std::map<std::string, Item> QuestionItems(const DataPlan& plan, const std::string& chapterKey) {
  // Items of every bank are searched; a key matches when it starts with chapterKey followed by
  // "-", as in "mixed-3", so "mixed" never picks up "kept-3".
  std::map<std::string, Item> items;
  for (const BankPlan& bank : plan.banks)
    for (const Item& item : bank.items)
      if (item.key.rfind(chapterKey + "-", 0) == 0) items[item.key] = item;
  return items;
}

TEST(ChoiceMix, ImportedChoicesAreMixedUnlessTheChapterKeepsThem) {
  support::ScratchDir dir;
  dir.WriteFile("src/bank.gift", RightFirstBank(8));
  dir.WriteFile("src/course.toml", TwoChapters("bank.gift"));
  Diagnostics diag;
  // Reading and layout share one Diagnostics, so the warnings of both stages land in diag.warnings
  // for the checks at the end.
  const DataPlan plan = LayOutCourse(ReadCourseSource(dir.PathOf("src"), diag), diag);
  // gtest evaluates the streamed message only on failure, so errors[0] is read only when the list
  // is not empty.
  ASSERT_TRUE(diag.errors.empty()) << FormatDiagnostic(diag.errors[0], "error");

  std::set<char> mixedLetters;
  for (const auto& [key, item] : QuestionItems(plan, "mixed")) {
    const std::string answer = item.lines[1];
    const auto chosen = std::find_if(item.lines.begin() + 3, item.lines.end(), [&](const std::string& line) {
      return line.rfind(answer + ". ", 0) == 0;
    });
    ASSERT_NE(chosen, item.lines.end()) << key;
    // mixed-9 is the true/false question RightFirstBank appends after the eight others.
    if (key == "mixed-9") {  // true/false keeps its order and its answer
      EXPECT_EQ(std::vector<std::string>(item.lines.end() - 2, item.lines.end()),
                (std::vector<std::string>{"A. True", "B. False"}));
      EXPECT_EQ(answer, "A");
      continue;
    }
    // substr(3, 6) skips the "X. " prefix; the letter must point at the choice whose text starts
    // "right ", wherever mixing put it.
    EXPECT_EQ(chosen->substr(3, 6), "right ") << key << ": the answer letter follows its choice";
    mixedLetters.insert(answer[0]);
  }
  // Eight mixed questions must spread their right answers over at least three different letters.
  EXPECT_GE(mixedLetters.size(), 3u) << "the right answers stand at several letters";
  // In the chapter that keeps the bank's order, every multiple-choice answer stays at A, where the
  // bank wrote it.
  for (const auto& [key, item] : QuestionItems(plan, "kept")) {
    if (key == "kept-9") continue;  // true/false
    EXPECT_EQ(item.lines[1], "A") << key;
  }

  // Only the chapter that kept the bank's order warns of its letters.
  std::vector<std::string> letterWarnings;
  // Only the one-letter warnings are counted; other warnings of the build are ignored.
  for (const Diagnostic& w : diag.warnings)
    if (w.message.find("answer by the letter") != std::string::npos) letterWarnings.push_back(w.message);
  ASSERT_EQ(letterWarnings.size(), 1u);
  // The count reads 8 of 8, although the chapter holds nine questions, so the true/false question
  // is not among the answers counted. A find result of 0 means the message starts with this text.
  EXPECT_EQ(letterWarnings[0].find("8 of the 8 answers of the chapter \"Chapter kept\" are A"), 0u)
      << letterWarnings[0];
}

// The course is built twice into "one" and "two". It is then written back as GIFT and as Aiken
// source from "one", and each source is rebuilt. All runs share one diag.
TEST(ChoiceMix, ARebuildAndARoundTripGiveTheSameBytes) {
  support::ScratchDir dir;
  dir.WriteFile("src/bank.gift", RightFirstBank(6));
  dir.WriteFile("src/course.toml", TwoChapters("bank.gift"));
  Diagnostics diag;
  BuildFigures figures;
  ASSERT_TRUE(BuildCourse(dir.PathOf("src"), dir.PathOf("one"), diag, figures));
  ASSERT_TRUE(BuildCourse(dir.PathOf("src"), dir.PathOf("two"), diag, figures));
  // Two builds of the same source must leave matching output directories.
  EXPECT_EQ(dir.FilesIn("one"), dir.FilesIn("two"));
  for (const QuestionFormat format : {QuestionFormat::kGift, QuestionFormat::kAiken}) {
    const std::string name = format == QuestionFormat::kGift ? "gift" : "aiken";
    ASSERT_TRUE(
        WriteCourseSource(ReadDataDirectory(dir.PathOf("one"), diag), dir.PathOf(name), diag, format));
    ASSERT_TRUE(BuildCourse(dir.PathOf(name), dir.PathOf(name + "-again"), diag, figures))
        << (diag.errors.empty() ? "" : FormatDiagnostic(diag.errors[0], "error"));
    // The rebuild from the written source must match the first build, so writing and reading the
    // source loses nothing, the choice order included.
    EXPECT_EQ(dir.FilesIn("one"), dir.FilesIn(name + "-again")) << name;
  }
  // The written GIFT course.toml must carry the kept chapter's mix_choices = false; without it the
  // rebuild would mix that chapter and differ from "one".
  EXPECT_NE(dir.ReadFile("gift/course.toml").find("mix_choices = false"), std::string::npos);
}

TEST(ChoiceMix, MoodleXmlMixesWhereTheQuestionShufflesItsAnswers) {
  struct Case {
    const char* shuffle;  // the element, or "" for none
    const char* type;
    bool mixed;
  };
  const Case cases[] = {
      {"<shuffleanswers>true</shuffleanswers>", "multichoice", true},
      {"<shuffleanswers>1</shuffleanswers>", "multichoice", true},
      {"", "multichoice", true},
      {"<shuffleanswers>false</shuffleanswers>", "multichoice", false},
      {"<shuffleanswers> 0 </shuffleanswers>", "multichoice", false},
      {"<shuffleanswers>true</shuffleanswers>", "truefalse", false},
  };
  for (const Case& c : cases) {
    // A true/false question is given "true" as its right answer text, and any other question gets
    // "Nile".
    const std::string right = std::string(c.type) == "truefalse" ? "true" : "Nile";
    // The shuffle element, or nothing, goes right after the question text. The first answer, at
    // fraction 100, is the right one.
    const std::string xml =
        std::string("<quiz><question type=\"") + c.type +
        "\"><name><text>q</text></name><questiontext><text>Which?</text></questiontext>" + c.shuffle +
        "<answer fraction=\"100\"><text>" + right +
        "</text></answer><answer fraction=\"0\"><text>false</text></answer></question></quiz>";
    Diagnostics diag;
    const std::vector<Question> qs = ReadMoodleXml(xml, "q.xml", diag);
    ASSERT_EQ(qs.size(), 1u) << c.shuffle << c.type;
    // A missing element still mixes, " 0 " with spaces counts as false, and a true/false question
    // is never mixed, even with shuffleanswers true.
    EXPECT_EQ(qs[0].mixChoices, c.mixed) << c.shuffle << " " << c.type;
  }
}

// Hand-written Aiken keeps its order; its letters are still counted, and
// a chapter warns only when more than three quarters of its answers are
// one letter: three of four are not enough.
TEST(ChoiceMix, AnAikenChapterOfOneLetterWarnsAndKeepsItsOrder) {
  struct Case {
    std::string answers;  // the key of each question, in order
    std::string warning;  // the start of the letter's warning; empty: none
  };
  // AAAAB is 4 of 5, 80 %, and warns. AAAB is 3 of 4, exactly three quarters, and does not. AAA
  // warns of nothing although every answer is A. BBBB warns with the letter B.
  const std::vector<Case> cases = {
      {"AAAAB", "4 of the 5 answers of the chapter \"Aiken chapter\" are A"},
      {"AAAB", ""},
      {"AAA", ""},
      {"BBBB", "4 of the 4 answers of the chapter \"Aiken chapter\" are B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    support::ScratchDir dir;
    std::string aiken;
    // Every question lists "A. right" first whatever its ANSWER letter, so a key of B marks
    // "wrong" as right; only the letters are under test here.
    for (std::size_t q = 0; q < c.answers.size(); ++q)
      aiken += "Question " + std::to_string(q + 1) +
               "?\nA. right\nB. wrong\nC. wrong\nANSWER: " + c.answers[q] + "\n\n";
    dir.WriteFile("src/q.txt", aiken);
    dir.WriteFile("src/course.toml",
                  "[[test]]\nbank = 1\nfile = \"A.BNK\"\ntitle = \"Aiken test of one "
                  "letter\"\n[[test.chapter]]\nkey = \"ak\"\n"
                  "title = \"Aiken chapter\"\nquestions = \"q.txt\"\nmix_choices = true\n");
    Diagnostics diag;
    const DataPlan plan = LayOutCourse(ReadCourseSource(dir.PathOf("src"), diag), diag);
    ASSERT_TRUE(diag.errors.empty());
    for (const auto& [key, item] : QuestionItems(plan, "ak"))
      EXPECT_NE(std::find(item.lines.begin(), item.lines.end(), "A. right"), item.lines.end()) << key;
    std::vector<std::string> messages;
    for (const Diagnostic& w : diag.warnings) messages.push_back(w.message);
    // The flag's warning is always there; the letter warning comes as a second message only for
    // the cases that expect one.
    ASSERT_EQ(messages.size(), c.warning.empty() ? 1u : 2u) << messages.back();
    // The mix_choices warning must come first, ahead of any letter warning.
    EXPECT_NE(messages[0].find("does nothing for an Aiken file"), std::string::npos) << messages[0];
    if (!c.warning.empty()) {
      EXPECT_EQ(messages[1].find(c.warning), 0u) << messages[1];
    }
  }
}

}  // namespace
}  // namespace qeb::course

// The Aiken reader: plain files import unchanged, the extensions work, and
// broken files get errors that name the line.
#include <gtest/gtest.h>

#include "course/aiken_reader.h"
#include "course/aiken_writer.h"
#include "question_texts.h"

namespace qeb::course {
namespace {

// Every test reads under the same file name, so a diagnostic's place differs only in its line
// number.
std::vector<Question> Read(const std::string& text, Diagnostics& diag) {
  return ReadAiken(text, "q.txt", diag);
}

TEST(AikenReader, PlainFileImportsWithBothChoiceStyles) {
  Diagnostics diag;
  const auto qs = Read(
      "What is 2 + 2?\nA. 3\nB) 4\nANSWER: B\n\nCapital of France?\nA) Paris\nB) Rome\nANSWER: A\n", diag);
  ASSERT_TRUE(diag.errors.empty());
  ASSERT_EQ(qs.size(), 2u);
  EXPECT_EQ(Texts(qs[0]), (std::vector<std::string>{"What is 2 + 2?", "A. 3", "B. 4"}));
  EXPECT_EQ(qs[0].answer, "B");
  EXPECT_EQ(qs[1].place.line, 6);
  // Without a KEY line the key stays empty.
  EXPECT_TRUE(qs[1].key.empty());
}

TEST(AikenReader, ExtensionsKeepLinesContinuationsKeyAndNote) {
  Diagnostics diag;
  // The NOTE line closes the first question, so the next stem needs no blank line before it.
  const auto qs = Read(
      "First line\n\nSecond line\nA. one\n   more of one\nB. two\n\nC. three\nANSWER: c\nKEY: my-key\nNOTE: "
      "n\n"
      "Next question follows at once\nA. x\nANSWER: A\n",
      diag);
  // The message is streamed only when the assertion fails, which is when errors is not empty, so
  // errors[0] exists then.
  ASSERT_TRUE(diag.errors.empty()) << diag.errors[0].message;
  ASSERT_EQ(qs.size(), 2u);
  EXPECT_EQ(Texts(qs[0]), (std::vector<std::string>{"First line", "", "Second line", "A. one",
                                                    "   more of one", "B. two", "", "C. three"}));
  // Index 4 is the indented line. It keeps its leading blanks and is marked as continuing choice
  // A.
  EXPECT_EQ(qs[0].lines[4].kind, QuestionLineKind::kContinuation);
  // The answer letter is kept as written, lower case included.
  EXPECT_EQ(qs[0].answer, "c");
  EXPECT_EQ(qs[0].key, "my-key");
  EXPECT_EQ(qs[0].note, "n");
  EXPECT_EQ(Texts(qs[1])[0], "Next question follows at once");
}

TEST(AikenReader, WindowsLineEndsTrailingBlanksAndTypography) {
  Diagnostics diag;
  // The literal is split before "done" because a hex escape would otherwise take the d as one more
  // digit. The expected lines show the byte-order mark, CR, trailing blanks and tab dropped, and
  // the marks turned into plain single-byte characters.
  const auto qs = Read(
      "\xEF\xBB\xBFIt\xE2\x80\x99s \xE2\x80\x9C"
      "done\xE2\x80\x9D \xE2\x80\x94 right\xE2\x80\xA6   \r\n"
      "A. Caf\xC3\xA9\xC2\xA0"
      "ok \t\r\nB. no\r\nANSWER: A  \r\n",
      diag);
  ASSERT_TRUE(diag.errors.empty());
  ASSERT_EQ(qs.size(), 1u);
  EXPECT_EQ(Texts(qs[0]), (std::vector<std::string>{"It's \"done\" - right...", "A. Caf\x82 ok", "B. no"}));
  EXPECT_EQ(qs[0].answer, "A");
}

// Other quiz systems read a choice without a blank after its letter; only
// the letter that comes next counts that way, so abbreviations stay text.
TEST(AikenReader, ChoicesWithoutABlankAfterTheLetter) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"bracket and full stop without blank",
       "Q?\nA)Incorrect (No space)\nB.Correct\nANSWER: B\n",
       {"Q?", "A. Incorrect (No space)", "B. Correct"}},
      {"abbreviation as the first line",
       "U.S. states?\nA. 50\nB. 52\nANSWER: A\n",
       {"U.S. states?", "A. 50", "B. 52"}},
      {"abbreviation inside the text",
       "Which\nE.U. member?\nA.France\nB.Japan\nANSWER: A\n",
       {"Which", "E.U. member?", "A. France", "B. Japan"}},
  };
  // In the third case A is the next letter. E.U. therefore stays stem text, A.France becomes "A.
  // France", and B becomes the letter that counts.
  for (const Case& c : cases) {
    Diagnostics diag;
    const auto qs = Read(c.text, diag);
    ASSERT_TRUE(diag.errors.empty()) << c.name << ": " << diag.errors[0].message;
    ASSERT_EQ(qs.size(), 1u) << c.name;
    EXPECT_EQ(Texts(qs[0]), c.lines) << c.name;
  }
}

struct BadCase {
  const char* name;
  const char* text;
  int line;
  const char* words;
};

TEST(AikenReader, BrokenFilesNameTheLine) {
  const BadCase cases[] = {
      {"missing ANSWER at the end", "Q?\nA. x\nB. y\n", 1, "no ANSWER line"},
      {"missing ANSWER before the next question", "Q?\nA. x\nQ2?\nA. y\nANSWER: A\n", 1, "no ANSWER line"},
      {"answer letter with no choice", "Q?\nA. x\nB. y\nANSWER: C\n", 4, "names no choice"},
      {"choices out of order", "Q?\nA. x\nC. y\nANSWER: A\n", 3, "choice C where choice B"},
      {"first choice not A", "Q?\nB. x\nANSWER: B\n", 2, "choice B where choice A"},
      {"eleven choices",
       "Q?\nA. 1\nB. 2\nC. 3\nD. 4\nE. 5\nF. 6\nG. 7\nH. 8\nI. 9\nJ. 10\nK. 11\nANSWER: A\n", 12,
       "at most 10 choices"},
      {"empty ANSWER", "Q?\nA. x\nANSWER:\n", 3, "names no letter"},
      {"continuation after an empty line", "Q?\nA. x\n\n   more\nANSWER: A\n", 4,
       "follow its choice directly"},
      {"character outside code page 437", "Q \xE2\x82\xAC?\nA. x\nANSWER: A\n", 1, "U+20AC"},
      {"no choices", "Q?\nANSWER: A\n", 2, "no choices"},
  };
  for (const BadCase& c : cases) {
    Diagnostics diag;
    Read(c.text, diag);
    // Only the first error is checked, for its line and a fragment of its message.
    ASSERT_FALSE(diag.errors.empty()) << c.name;
    EXPECT_EQ(diag.errors[0].place.line, c.line) << c.name;
    EXPECT_NE(diag.errors[0].message.find(c.words), std::string::npos)
        << c.name << ": " << diag.errors[0].message;
  }
}

// Other quiz systems need the keyword in capitals; after the choices,
// "Answer:" can mean nothing else, so it is read, with a warning that says so.
TEST(AikenReader, AnAnswerKeywordInSmallLettersIsReadWithAWarning) {
  Diagnostics diag;
  // Both small-letter forms are read, with and without the blank after the colon, and each answer
  // keeps its case.
  const auto qs = Read("Q?\nA. x\nB. y\nAnswer: b\n\nQ2?\nA. x\nB. y\nanswer:A\n", diag);
  ASSERT_TRUE(diag.errors.empty()) << diag.errors[0].message;
  ASSERT_EQ(qs.size(), 2u);
  EXPECT_EQ(qs[0].answer, "b");
  EXPECT_EQ(qs[1].answer, "A");
  // One warning comes per keyword, each placed at that keyword's line, 4 and 9.
  ASSERT_EQ(diag.warnings.size(), 2u);
  EXPECT_EQ(diag.warnings[0].place.line, 4);
  EXPECT_NE(diag.warnings[0].message.find("the keyword is ANSWER: in capitals"), std::string::npos)
      << diag.warnings[0].message;
  EXPECT_EQ(diag.warnings[1].place.line, 9);
}

TEST(AikenWriter, WrittenQuestionsReadBackTheSame) {
  Diagnostics diag;
  const auto qs = Read("Q one\n\nmore\nA. a\n   a2\nB. b\nANSWER: B\nKEY: k1\nNOTE: hello\n", diag);
  ASSERT_TRUE(diag.errors.empty());
  // diag is reused, so the error check after this read covers both reads.
  const auto again = Read(WriteAiken(qs), diag);
  ASSERT_TRUE(diag.errors.empty());
  ASSERT_EQ(again.size(), 1u);
  // Written and read back, the lines, key, note and answer come out unchanged.
  EXPECT_EQ(Texts(again[0]), Texts(qs[0]));
  EXPECT_EQ(again[0].key, "k1");
  EXPECT_EQ(again[0].note, "hello");
  EXPECT_EQ(again[0].answer, "B");
}

}  // namespace
}  // namespace qeb::course

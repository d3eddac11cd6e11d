// The GIFT reader: the format's published example file imports every
// multiple-choice, missing-word and true/false question with its right
// answer and skips every other one with a warning; each feature and each
// refusal of the format on its own.
#include <gtest/gtest.h>

#include "lms/gift_reader.h"
#include "question_texts.h"
#include "support/scratch_dir.h"

namespace qeb::course {
namespace {

// Copies the bank into a scratch directory and reads it back through ScratchDir. The directory
// lasts only for this call, while the returned string outlives it.
std::string ReadBank(const std::string& name) {
  support::ScratchDir dir;
  std::filesystem::copy_file(std::string(QEB_SOURCE_DIR) + "/unittests/tools/banks/" + name,
                             dir.PathOf(name));
  return dir.ReadFile(name);
}

// line is where the question starts. lines are the expected Texts, the question text followed by
// the lettered choices. answer is the letter of the right choice.
struct Imported {
  int line;
  std::vector<std::string> lines;
  std::string answer;
};

// line is where the skipped question starts, and kind is the word expected right after "skipped a
// " in the warning.
struct Skipped {
  int line;
  const char* kind;
};

TEST(GiftReader, PublishedExamplesImportOrAreSkippedWithTheirKind) {
  // The example file repeats several questions, so these expected texts are shared by more than
  // one entry.
  const std::vector<std::string> grant = {"Who's buried in Grant's tomb?", "A. Grant", "B. Jefferson",
                                          "C. no one"};
  const std::vector<std::string> entombed = {"Grant is _____ in Grant's tomb.", "A. buried", "B. entombed",
                                             "C. living"};
  // A true/false question becomes two choices, "A. True" and "B. False". An answer of B means the
  // statement is false.
  const std::vector<std::string> buried = {"Grant is buried in Grant's tomb.", "A. True", "B. False"};
  // Entries follow the file's order. The entry at 93 keeps its two lines of question text as two
  // lines, and the one at 143 shows escaped "=" kept inside the answers.
  const std::vector<Imported> imported = {
      {8, grant, "C"},
      {10, entombed, "B"},
      {12, buried, "B"},
      {25, grant, "C"},
      {27, entombed, "B"},
      {29,
       {"The American holiday of Thanksgiving is celebrated on the _____ Thursday of November.", "A. second",
        "B. third", "C. fourth"},
       "C"},
      {35,
       {"Japanese characters originally came from what country?", "A. India", "B. China", "C. Korea",
        "D. Egypt"},
       "B"},
      {49, buried, "B"},
      {51, {"The sun rises in the east.", "A. True", "B. False"}, "A"},
      {93,
       {"The American holiday of Thanksgiving is", "celebrated on the _____ Thursday of November.",
        "A. second", "B. third", "C. fourth"},
       "C"},
      {98,
       {"What's the answer to this multiple-choice question?", "A. wrong answer", "B. another wrong answer",
        "C. right answer"},
       "C"},
      {113, buried, "B"},
      {143, {"Which answer equals 5?", "A. = 2 + 2", "B. = 2 + 3", "C. = 2 + 4"}, "B"},
      {148,
       {"Which of the following is NOT a control character for the GIFT import format?", "A. ~",
        "B. =", "C. #", "D. {", "E. }", "F. \\"},
       "F"},
      {167, grant, "C"},
      {169, entombed, "B"},
      {171, buried, "B"},
      {184, entombed, "B"},
  };
  // These are all the warnings the file may give, in file order. Their count is asserted below, so
  // any extra warning fails the test.
  const std::vector<Skipped> skipped = {
      {14, "short-answer"},
      {16, "numerical"},
      {43, "short-answer"},
      {45, "short-answer"},
      {55, "matching"},
      {61, "matching"},
      {70, "numerical"},
      {72, "numerical"},
      {74, "numerical"},
      {76, "numerical"},
      {85, "numerical"},
      {90, "short-answer"},
      {103, "short-answer"},
      {108, "short-answer"},
      {115, "partial-credit"},
      {117, "partial-credit"},
      {123, "short-answer"},
      {130, "several-right-answers"},
      {136, "several-right-answers"},
      {173, "short-answer"},
      {175, "numerical"},
      {177, "matching"},
      {190, "partial-credit"},
      {195, "short-answer"},
      {202, "numerical"},
  };
  Diagnostics diag;
  const auto qs = ReadGift(ReadBank("gift_examples.gift"), "examples.gift", diag);
  EXPECT_TRUE(diag.errors.empty()) << FormatDiagnostic(diag.errors[0], "error");
  // The size is asserted before the loop so that qs[i] and imported[i] are indexed in step.
  ASSERT_EQ(qs.size(), imported.size());
  for (std::size_t i = 0; i < qs.size(); ++i) {
    EXPECT_EQ(qs[i].place.line, imported[i].line) << i;
    EXPECT_EQ(Texts(qs[i]), imported[i].lines) << "line " << imported[i].line;
    EXPECT_EQ(qs[i].answer, imported[i].answer) << "line " << imported[i].line;
    EXPECT_TRUE(qs[i].key.empty()) << "line " << imported[i].line;  // the names have blanks
  }
  // The warnings must match skipped one for one, in order.
  ASSERT_EQ(diag.warnings.size(), skipped.size());
  for (std::size_t i = 0; i < skipped.size(); ++i) {
    const Diagnostic& w = diag.warnings[i];
    EXPECT_EQ(w.place.file, "examples.gift");
    EXPECT_EQ(w.place.line, skipped[i].line) << w.message;
    EXPECT_NE(w.message.find(std::string("skipped a ") + skipped[i].kind), std::string::npos)
        << "line " << skipped[i].line << ": " << w.message;
  }
}

// key and note default to empty, so most cases leave them out. note receives the general feedback
// given after "####".
struct FeatureCase {
  const char* name;
  const char* text;
  std::vector<std::string> lines;
  std::string answer;
  std::string key = "";
  std::string note = "";
};

TEST(GiftReader, EachFeatureGivesTheQuestionMeant) {
  // A "\n" escape inside an answer continues that answer on a new line, indented three blanks
  // under the text after "A. ". Answers written over several lines without the escape are joined
  // with a blank.
  const FeatureCase cases[] = {
      {"escapes",
       "Is \\{a\\} \\= b\\: c\\# d \\~ e?{=yes ~no}",
       {"Is {a} = b: c# d ~ e?", "A. yes", "B. no"},
       "A"},
      {"line break escape", "First\\nsecond{~x =y}", {"First", "second", "A. x", "B. y"}, "B"},
      {"answers over several lines", "Q{\n  ~one\n  two\n  =three\n}", {"Q", "A. one two", "B. three"}, "B"},
      {"line break inside an answer", "Q{~one\\ntwo =three}", {"Q", "A. one", "   two", "B. three"}, "B"},
      {"empty line inside the answers", "Q{~a\n\n=b}", {"Q", "A. a", "B. b"}, "B"},
      {"comment lines inside a question", "// before\nQ{\n// inside\n~a =b}", {"Q", "A. a", "B. b"}, "B"},
      {"answer feedback dropped", "Q{~a#not this =b#right}", {"Q", "A. a", "B. b"}, "B"},
      {"general feedback kept as the third line",
       "Q{~a =b ####Read chapter 2.}",
       {"Q", "A. a", "B. b"},
       "B",
       "",
       "Read chapter 2."},
      {"name that can be a key", "::geo-rivers-3::Q{~a =b}", {"Q", "A. a", "B. b"}, "B", "geo-rivers-3"},
      {"name with blanks is no key", "::Rivers question 3::Q{~a =b}", {"Q", "A. a", "B. b"}, "B"},
      {"weights of 100 and 0", "Q{~%0%a ~%100%b}", {"Q", "A. a", "B. b"}, "B"},
      {"true", "The sun is hot.{TRUE}", {"The sun is hot.", "A. True", "B. False"}, "A"},
      {"false with feedbacks", "Ice is hot.{F#wrong#right}", {"Ice is hot.", "A. True", "B. False"}, "B"},
      {"missing word in the middle",
       "Rome is {=in ~outside} Italy.",
       {"Rome is _____ Italy.", "A. in", "B. outside"},
       "A"},
      {"missing word before the full stop",
       "Rome lies in {=Italy ~Spain}.",
       {"Rome lies in _____.", "A. Italy", "B. Spain"},
       "A"},
      {"html",
       "[html]<p>Caf&eacute; &amp; <b>bar</b></p><p>2 &lt; 3?<br>Sure</p>{=<i>yes</i> ~no}",
       {"Caf\x82 & bar", "2 < 3?", "Sure", "A. yes", "B. no"},
       "A"},
      {"html after a name",
       "::n::[html]Is <tt>x</tt>\n  set?{=yes ~no}",
       {"Is x set?", "A. yes", "B. no"},
       "A",
       "n"},
      {"markdown",
       "[markdown]Who is **buried**\nin `Grant's` tomb?{=no one ~Grant}",
       {"Who is buried in Grant's tomb?", "A. no one", "B. Grant"},
       "A"},
      {"plain", "[plain]Is <b> a tag?{=yes ~no}", {"Is <b> a tag?", "A. yes", "B. no"}, "A"},
      {"moodle keeps line ends", "[moodle]One\nTwo{=yes ~no}", {"One", "Two", "A. yes", "B. no"}, "A"},
  };
  // Each case is read on its own and must give exactly one question, no error and no warning.
  for (const FeatureCase& c : cases) {
    Diagnostics diag;
    const auto qs = ReadGift(c.text, "f.gift", diag);
    ASSERT_TRUE(diag.errors.empty()) << c.name << ": " << diag.errors[0].message;
    // As with errors, warnings[0] is only evaluated when the expectation fails.
    EXPECT_TRUE(diag.warnings.empty()) << c.name << ": " << diag.warnings[0].message;
    ASSERT_EQ(qs.size(), 1u) << c.name;
    EXPECT_EQ(Texts(qs[0]), c.lines) << c.name;
    EXPECT_EQ(qs[0].answer, c.answer) << c.name;
    EXPECT_EQ(qs[0].key, c.key) << c.name;
    EXPECT_EQ(qs[0].note, c.note) << c.name;
  }
}

TEST(GiftReader, QuestionsKeepTheirCategoryAndPlace) {
  Diagnostics diag;
  const auto qs = ReadGift(
      "Q0{=a ~b}\n\n$CATEGORY: $course$/top/Geography\n\n// rivers\nQ1{=a ~b}\r\n\r\n\r\n"
      "$CATEGORY: $course$/top/History\nQ2{\n=a\n~b\n}\n\nQ3{=a ~b}\n",
      "c.gift", diag);
  ASSERT_TRUE(diag.errors.empty());
  ASSERT_EQ(qs.size(), 4u);
  // A question before any $CATEGORY line has an empty category. A category then holds until the
  // next $CATEGORY line, as Q3 shows.
  EXPECT_EQ(qs[0].category, "");
  EXPECT_EQ(qs[1].category, "$course$/top/Geography");
  EXPECT_EQ(qs[1].place.line, 6);
  EXPECT_EQ(qs[2].category, "$course$/top/History");
  EXPECT_EQ(qs[2].place.line, 10);
  // lines[2] is the third line of the question, after the text and choice A.
  EXPECT_EQ(qs[2].lines[2].place.line, 12);  // choice B stands on its own line
  EXPECT_EQ(qs[3].category, "$course$/top/History");
}

// line is the line the diagnostic must name, and words is a substring its message must contain.
struct ProblemCase {
  const char* name;
  const char* text;
  int line;
  const char* words;
};

// Questions of kinds the program cannot give are skipped with a warning;
// the questions around them still import.
TEST(GiftReader, OtherKindsAreSkippedAndTheRestImports) {
  const ProblemCase cases[] = {
      {"several right answers", "Q{=a =b ~c}", 3, "several-right-answers"},
      {"multiple answers by weight", "Q{~%50%a ~%50%b ~c}", 3, "several-right-answers"},
      {"partial credit", "Q{=a ~%50%b ~c}", 3, "partial-credit"},
      {"short answer", "Q{=a}", 3, "short-answer"},
      {"matching", "Q{=a -> 1 =b -> 2}", 3, "matching"},
      {"numerical", "Q{#3.14:0.01}", 3, "numerical"},
      {"essay", "Write about rivers.{}", 3, "essay"},
      {"description", "Some words about\nthe next part.", 3, "description"},
  };
  for (const ProblemCase& c : cases) {
    Diagnostics diag;
    const auto qs =
        ReadGift(std::string("Before{=a ~b}\n\n") + c.text + "\n\nAfter{=a ~b}\n", "k.gift", diag);
    EXPECT_TRUE(diag.errors.empty()) << c.name;
    ASSERT_EQ(qs.size(), 2u) << c.name;
    EXPECT_EQ(qs[1].place.line, 5 + static_cast<int>(std::string(c.text).find('\n') != std::string::npos))
        << c.name;
    ASSERT_EQ(diag.warnings.size(), 1u) << c.name;
    // A find result of 0 means the formatted warning begins with "file:line: warning: ", so the
    // place and severity come before the message.
    EXPECT_EQ(FormatDiagnostic(diag.warnings[0], "warning").find("k.gift:3: warning: skipped a "), 0u)
        << c.name << ": " << diag.warnings[0].message;
    EXPECT_NE(diag.warnings[0].message.find(c.words), std::string::npos) << c.name;
  }
}

TEST(GiftReader, MalformedQuestionsNameTheirLine) {
  const ProblemCase cases[] = {
      {"answers never closed", "Ok{=a ~b}\n\nQ{=a\n~b\n\nNext{=a ~b}\n", 3, "no closing \"}\""},
      {"name never closed", "::name Q{=a ~b}\n", 1, "no closing \"::\""},
      {"text before the first answer", "Q{\nmaybe =a ~b}\n", 2, "must begin with"},
      {"weight that is no number", "Q{\n=a\n~%half%b}\n", 3, "not an answer weight"},
      {"answer without text", "Q{\n=a\n~ #empty\n}\n", 3, "without text"},
      {"no right answer", "Q{~a ~b}\n", 1, "none of the answers"},
      {"character outside code page 437", "Q\n{=5 \xE2\x82\xAC ~b}\n", 2, "U+20AC"},
  };
  for (const ProblemCase& c : cases) {
    Diagnostics diag;
    ReadGift(c.text, "m.gift", diag);
    // Only the first error is checked; further errors after it are allowed.
    ASSERT_FALSE(diag.errors.empty()) << c.name;
    EXPECT_EQ(diag.errors[0].place.line, c.line) << c.name << ": " << diag.errors[0].message;
    EXPECT_NE(diag.errors[0].message.find(c.words), std::string::npos)
        << c.name << ": " << diag.errors[0].message;
  }
}

// A missing blank line runs two questions into one: the second's name,
// answers or marks stand in the first one's text. Every mark GIFT reads in
// a question's text is refused with the line it stands on.
TEST(GiftReader, MarksThatRunTwoQuestionsTogetherAreRefused) {
  const ProblemCase cases[] = {
      {"true/false then missing word",
       "::lg-2::A town elects a mayor.{T}\n::lg-3::A town's yearly plan is its {=budget ~charter ~census}.\n",
       2, "a second answer block"},
      {"two multiple-choice questions", "Q1{=a ~b}\n\nQ2{=a ~b}\nQ3{=c ~d}\n", 4, "a second answer block"},
      {"a name after the answers", "Q1{=a ~b}\n::q2::Q2\n", 2,
       "\"::\" in the question text must be written \"\\:\\:\""},
      {"an equals sign", "Is 2+2=4?{=yes ~no}\n", 1, "\"=\" in the question text must be written \"\\=\""},
      {"a tilde after the answers", "About {=50 ~90} km,\n~ give or take.\n", 2, "\"~\""},
      {"a closing brace", "A set } here{=a ~b}\n", 1, "\"}\""},
  };
  for (const ProblemCase& c : cases) {
    Diagnostics diag;
    const auto qs = ReadGift(c.text, "lg.gift", diag);
    // Each run-together case must give exactly one error, not one error per mark.
    ASSERT_EQ(diag.errors.size(), 1u) << c.name;
    EXPECT_EQ(
        FormatDiagnostic(diag.errors[0], "error").find("lg.gift:" + std::to_string(c.line) + ": error: "), 0u)
        << c.name << ": " << diag.errors[0].message;
    EXPECT_NE(diag.errors[0].message.find(c.words), std::string::npos)
        << c.name << ": " << diag.errors[0].message;
    // Every such error also tells how questions are to be separated.
    EXPECT_NE(diag.errors[0].message.find("questions are separated by a blank line"), std::string::npos)
        << c.name;
  }
  // Escaped, the same marks are text, and a tag's attributes are no text.
  Diagnostics diag;
  // The "=" inside the tag's class attribute is part of the markup, not question text, so it
  // raises no error.
  const auto qs =
      ReadGift("Is 2+2\\=4 \\~ \\} \\:\\: \\{?{=yes ~no}\n\n[html]<p class=\"x\">Which?</p>{=a ~b}\n",
               "ok.gift", diag);
  EXPECT_TRUE(diag.errors.empty()) << FormatDiagnostic(diag.errors[0], "error");
  ASSERT_EQ(qs.size(), 2u);
  // The escapes are removed, and each mark stays as plain text.
  EXPECT_EQ(qs[0].lines[0].text, "Is 2+2=4 ~ } :: {?");
}

// The bank shows multiple-choice and missing-word questions mixed;
// true/false keeps its order everywhere.
TEST(GiftReader, ChoicesAreMarkedForMixingWhereABankMixesThem) {
  // The first two questions are multiple-choice and missing-word, and the last is true/false.
  Diagnostics diag;
  const auto qs =
      ReadGift("Q{=a ~b}\n\nGrant is {~buried =entombed} here.\n\nThe sun is hot.{T}\n", "x.gift", diag);
  ASSERT_EQ(qs.size(), 3u);
  EXPECT_TRUE(qs[0].mixChoices);
  EXPECT_TRUE(qs[1].mixChoices);
  // True/false is never mixed, so True stays choice A.
  EXPECT_FALSE(qs[2].mixChoices);
}

// The image tag is dropped from the text, the words around it are kept, and one warning reports
// it.
TEST(GiftReader, AFigureIsLeftOutWithAWarning) {
  Diagnostics diag;
  const auto qs =
      ReadGift("[html]<p>Which river?</p><img src=\"@@PLUGINFILE@@/map.png\">{=Nile ~Rhine}", "f.gift", diag);
  ASSERT_EQ(qs.size(), 1u);
  EXPECT_EQ(Texts(qs[0]), (std::vector<std::string>{"Which river?", "A. Nile", "B. Rhine"}));
  ASSERT_EQ(diag.warnings.size(), 1u);
  EXPECT_NE(diag.warnings[0].message.find("refers to a figure"), std::string::npos);
}

}  // namespace
}  // namespace qeb::course

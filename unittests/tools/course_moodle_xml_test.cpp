// The Moodle XML reader: multiple-choice questions with one right answer
// and true/false questions import, categories are kept, texts lose their
// HTML, figures are left out with a warning, every other kind is skipped
// with a warning, and a malformed file is refused at its line.
#include <gtest/gtest.h>

#include "lms/moodle_xml_reader.h"
#include "question_texts.h"

namespace qeb::course {
namespace {

std::string Quiz(const std::string& questions) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n" + questions + "</quiz>\n";
}

// Each answer carries a feedback element, so the reader must take the answer's text and not the
// feedback's.
std::string Answer(const char* fraction, const std::string& text, const char* format = "html") {
  return std::string("<answer fraction=\"") + fraction + "\" format=\"" + format + "\"><text>" + text +
         "</text><feedback format=\"html\"><text>Feedback</text></feedback></answer>\n";
}

// The question text goes inside CDATA, so its HTML reaches the reader as characters of the text,
// not as XML elements.
std::string Question(const char* type, const std::string& name, const std::string& text,
                     const std::string& rest, const char* format = "html") {
  return std::string("<question type=\"") + type + "\">\n<name><text>" + name +
         "</text></name>\n<questiontext format=\"" + format + "\"><text><![CDATA[" + text +
         "]]></text></questiontext>\n" + rest + "</question>\n";
}

// lines are the texts expected from Texts(). answer is the right letter, key the expected question
// key, note the text taken from generalfeedback, and warning a part of the one expected warning.
struct XmlCase {
  const char* name;
  std::string question;
  std::vector<std::string> lines;
  std::string answer;
  std::string key;
  std::string note;
  const char* warning;  // nullptr: none
};

TEST(MoodleXmlReader, EachFeatureGivesTheQuestionMeant) {
  // Rome is listed first at fraction 0 and Paris second at 100, so the right answer of every case
  // built on it is B.
  const std::string parisRome = Answer("0", "Rome") + Answer("100", "Paris");
  const XmlCase cases[] = {
      {"multiple choice",
       Question("multichoice", "geo-1", "<p>Capital of France?</p>", parisRome),
       {"Capital of France?", "A. Rome", "B. Paris"},
       "B",
       "geo-1",
       "",
       nullptr},
      {"fractions with decimals",
       Question("multichoice", "Capital question", "Capital?",
                Answer("100.0000000", "Paris") + Answer("0.0000000", "Rome")),
       {"Capital?", "A. Paris", "B. Rome"},
       "A",
       "",
       "",
       nullptr},
      {"true",
       Question("truefalse", "tf", "The Nile is long.", Answer("100", "true") + Answer("0", "false")),
       {"The Nile is long.", "A. True", "B. False"},
       "A",
       "tf",
       "",
       nullptr},
      {"false",
       Question("truefalse", "tf", "Ice is hot.", Answer("0", "true") + Answer("100", "false")),
       {"Ice is hot.", "A. True", "B. False"},
       "B",
       "tf",
       "",
       nullptr},
      {"html with entities and breaks",
       Question("multichoice", "h", "<p>Caf&eacute; &amp; <b>bar</b><br/>2 &lt; 3?</p><ul><li>one</li></ul>",
                Answer("100", "<![CDATA[&lt;yes&gt;]]>") + Answer("0", "no")),
       {"Caf\x82 & bar", "2 < 3?", "- one", "A. <yes>", "B. no"},
       "A",
       "h",
       "",
       nullptr},
      {"plain and markdown texts",
       Question("multichoice", "p", "Is <b> a tag?",
                Answer("100", "**yes**", "markdown") + Answer("0", "no", "plain_text"), "plain_text"),
       {"Is <b> a tag?", "A. yes", "B. no"},
       "A",
       "p",
       "",
       nullptr},
      {"general feedback kept as the third line",
       Question(
           "multichoice", "g", "Q?",
           parisRome +
               "<generalfeedback format=\"html\"><text>See <i>chapter 2</i>.</text></generalfeedback>\n"),
       {"Q?", "A. Rome", "B. Paris"},
       "B",
       "g",
       "See chapter 2.",
       nullptr},
      {"embedded figure",
       Question("multichoice", "f", "<p>Which river?</p><p><img src=\"@@PLUGINFILE@@/map.png\"></p>",
                parisRome),
       {"Which river?", "A. Rome", "B. Paris"},
       "B",
       "f",
       "",
       "refers to a figure"},
      {"embedded file element",
       "<question type=\"multichoice\"><name><text>e</text></name><questiontext "
       "format=\"html\"><text>Map?</text>"
       "<file name=\"map.png\" path=\"/\" encoding=\"base64\">iVBORw0KGgo=</file></questiontext>" +
           parisRome + "</question>\n",
       {"Map?", "A. Rome", "B. Paris"},
       "B",
       "e",
       "",
       "refers to a figure"},
  };
  for (const XmlCase& c : cases) {
    Diagnostics diag;
    const auto qs = ReadMoodleXml(Quiz(c.question), "q.xml", diag);
    // gtest builds the streamed message only when the assertion fails, so errors[0] exists
    // whenever it is read.
    ASSERT_TRUE(diag.errors.empty()) << c.name << ": " << diag.errors[0].message;
    ASSERT_EQ(qs.size(), 1u) << c.name;
    EXPECT_EQ(Texts(qs[0]), c.lines) << c.name;
    EXPECT_EQ(qs[0].answer, c.answer) << c.name;
    EXPECT_EQ(qs[0].key, c.key) << c.name;
    EXPECT_EQ(qs[0].note, c.note) << c.name;
    EXPECT_EQ(qs[0].place.line, 3) << c.name;
    if (c.warning == nullptr) {
      // On failure warnings is not empty, so warnings[0] is there to print.
      EXPECT_TRUE(diag.warnings.empty()) << c.name << ": " << diag.warnings[0].message;
    } else {
      ASSERT_EQ(diag.warnings.size(), 1u) << c.name;
      EXPECT_NE(diag.warnings[0].message.find(c.warning), std::string::npos) << c.name;
      EXPECT_EQ(diag.warnings[0].place.line, 3) << c.name;
    }
  }
}

TEST(MoodleXmlReader, OtherKindsAreSkippedAndTheRestImports) {
  // The good question follows each unsupported one: the reader must skip the bad question and
  // still import the one after it.
  const std::string good = Question("multichoice", "ok", "Q?", Answer("100", "a") + Answer("0", "b"));
  struct Case {
    const char* name;
    std::string question;
    const char* kind;
  };
  const Case cases[] = {
      {"several right answers",
       Question("multichoice", "m", "Q?", "<single>false</single>" + Answer("50", "a") + Answer("50", "b")),
       "several-right-answers"},
      {"two answers at 100", Question("multichoice", "m", "Q?", Answer("100", "a") + Answer("100", "b")),
       "several-right-answers"},
      {"partial credit",
       Question("multichoice", "m", "Q?", Answer("100", "a") + Answer("33.33333", "b") + Answer("0", "c")),
       "partial-credit"},
      {"short answer", Question("shortanswer", "s", "Q?", Answer("100", "a")), "shortanswer"},
      {"matching", Question("matching", "s", "Q?", ""), "matching"},
      {"numerical", Question("numerical", "s", "Q?", Answer("100", "3")), "numerical"},
      {"essay", Question("essay", "s", "Q?", ""), "essay"},
      {"description", Question("description", "s", "Q?", ""), "description"},
      {"cloze", Question("multianswer", "s", "Q?", ""), "multianswer"},
  };
  for (const Case& c : cases) {
    Diagnostics diag;
    const auto qs = ReadMoodleXml(Quiz(c.question + good), "k.xml", diag);
    EXPECT_TRUE(diag.errors.empty()) << c.name;
    ASSERT_EQ(qs.size(), 1u) << c.name;
    EXPECT_EQ(qs[0].key, "ok") << c.name;
    ASSERT_EQ(diag.warnings.size(), 1u) << c.name;
    // FormatDiagnostic writes "file:line: warning: message". The skipped question is first in the
    // quiz, so its line is 3.
    EXPECT_EQ(FormatDiagnostic(diag.warnings[0], "warning").find("k.xml:3: warning: skipped a "), 0u)
        << c.name << ": " << diag.warnings[0].message;
    EXPECT_NE(diag.warnings[0].message.find(c.kind), std::string::npos) << c.name;
  }
}

TEST(MoodleXmlReader, CategoriesApplyToTheQuestionsAfterThem) {
  const std::string answers = Answer("100", "a") + Answer("0", "b");
  Diagnostics diag;
  // Category entries are pseudo-questions: they add no question but set the category of every
  // question after them, until the next one.
  const auto qs = ReadMoodleXml(
      Quiz(Question("multichoice", "q0", "Q0", answers) +
           "<question "
           "type=\"category\"><category><text>$course$/top/Geography</text></category></question>\n" +
           Question("multichoice", "q1", "Q1", answers) +
           "<question type=\"category\"><category><text>$course$/top/History</text></category></question>\n" +
           Question("truefalse", "q2", "Q2", answers)),
      "c.xml", diag);
  ASSERT_TRUE(diag.errors.empty());
  ASSERT_EQ(qs.size(), 3u);
  // A question before any category entry gets the empty category.
  EXPECT_EQ(qs[0].category, "");
  EXPECT_EQ(qs[1].category, "$course$/top/Geography");
  EXPECT_EQ(qs[2].category, "$course$/top/History");
}

TEST(MoodleXmlReader, MalformedFilesNameTheirLine) {
  struct Case {
    const char* name;
    std::string text;
    int line;
    const char* words;
  };
  const Case cases[] = {
      {"unclosed element",
       "<?xml version=\"1.0\"?>\n<quiz>\n<question type=\"multichoice\">\n<name>\n</quiz>\n", 5, "malformed"},
      {"not a quiz", "<?xml version=\"1.0\"?>\n<questions/>\n", 1, "no <quiz>"},
      {"no right answer", Quiz(Question("multichoice", "m", "Q?", Answer("0", "a") + Answer("0", "b"))), 3,
       "fraction 100"},
      {"answer without text", Quiz(Question("multichoice", "m", "Q?", Answer("100", "a") + Answer("0", " "))),
       7, "without text"},
  };
  for (const Case& c : cases) {
    Diagnostics diag;
    // Only the diagnostics matter here; the questions returned are ignored.
    ReadMoodleXml(c.text, "m.xml", diag);
    ASSERT_FALSE(diag.errors.empty()) << c.name;
    EXPECT_EQ(diag.errors[0].place.line, c.line) << c.name << ": " << diag.errors[0].message;
    EXPECT_NE(diag.errors[0].message.find(c.words), std::string::npos)
        << c.name << ": " << diag.errors[0].message;
  }
}

}  // namespace
}  // namespace qeb::course

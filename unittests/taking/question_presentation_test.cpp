/*
 * Tests PresentQuestion, which reads a question item through a CourseRig built from SectionData,
 * draws the question text on the screen and fills an answer key and an answer menu. Present wraps
 * each call in a menu whose ItemCount is preset to 99, so a refused question shows up as an
 * untouched menu. ExpectItem checks one menu item's position, text lines, length, ID and neighbour
 * links. The cases cover vertical placement, choices of several lines, the start slot, each reason
 * for refusal with its message, and the largest layout that still fits.
 */
#include "taking/question_presentation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "taking/section_data.h"

namespace qeb::taking {
namespace {

// Rows are compared from index 1 for 78 characters, so the first and last character of a row are
// left out of every blank-row check.
const std::string kBlankRow(80, ' ');

struct Shown {
  bool ok = false;
  std::string answerKey;
  screen::MenuRecord menu;
};

Shown Present(CourseRig& rig, const std::string& key) {
  Shown out;
  out.menu.ItemCount = 99;  // shows whether the menu was touched
  out.ok = PresentQuestion(rig.q.screen, rig.q.services, rig.q.db, key, out.answerKey, out.menu);
  return out;
}

// The neighbours vector is in the order Up, Down, Right, Left, each the 1-based number of the item
// that key moves to.
void ExpectItem(const screen::MenuItem& item, int column, int row, std::vector<std::string> lines, int length,
                char id, std::vector<int> neighbours, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(item.Column, column);
  EXPECT_EQ(item.Row, row);
  // An assertion rather than an expectation, so the loop below never reads past the lines the item
  // holds.
  ASSERT_EQ(item.TextLines, static_cast<int>(lines.size()));
  for (std::size_t j = 0; j < lines.size(); ++j) EXPECT_EQ(item.Lines[j], lines[j]) << "line " << j + 1;
  EXPECT_EQ(item.Length, length);
  EXPECT_EQ(item.ItemID, static_cast<std::uint8_t>(id));
  EXPECT_EQ((std::vector<int>{item.Up, item.Down, item.Right, item.Left}), neighbours);
}

TEST(PresentQuestion, LaysOutTextAndChoicesFromTheMiddleRow) {
  CourseRig rig(SectionData({QuestionItem(
      "q1", "c", "Which of these cities\nlies in Europe?\n\nA. Lima\nB. Paris\nC. Rome\nD. Oslo")}));
  const Shown q = Present(rig, "q1");
  ASSERT_TRUE(q.ok);
  EXPECT_EQ(q.answerKey, "c");
  // Seven lines: the first on row 4 + 9 / 2 = 8.
  EXPECT_EQ(rig.Row(8).substr(4, 21), "Which of these cities");
  EXPECT_EQ(rig.Row(9).substr(4, 15), "lies in Europe?");
  // The blank body line and the four choice lines are not drawn as text; they exist only as the
  // menu items checked below.
  for (int row : {10, 11, 12, 13, 14}) EXPECT_EQ(rig.Row(row).substr(1, 78), kBlankRow.substr(1, 78)) << row;
  EXPECT_EQ(rig.Row(23).substr(1, 78), kBlankRow.substr(1, 78)) << "the loading message is gone";

  const screen::MenuRecord& m = q.menu;
  // Seven items: the start slot, the four choices, Skip and Cancel.
  ASSERT_EQ(m.ItemCount, 7);
  EXPECT_EQ(m.Box.LineType, 0);
  // The start slot takes the row just above the first choice, here the body's blank line; Up and
  // Left lead to Cancel and Down and Right to choice A.
  ExpectItem(m.Item(1), 5, 10, {std::string(20, ' ')}, 20, 0, {7, 2, 2, 7}, "start slot");
  // Each choice line carries one trailing space, so Length is the text's length plus one: "A.
  // Lima" is 7, giving 8. Up from A wraps past the start slot to Cancel.
  ExpectItem(m.Item(2), 5, 11, {"A. Lima "}, 8, 'A', {7, 3, 3, 7}, "A");
  ExpectItem(m.Item(3), 5, 12, {"B. Paris "}, 9, 'B', {2, 4, 4, 2}, "B");
  ExpectItem(m.Item(4), 5, 13, {"C. Rome "}, 8, 'C', {3, 5, 5, 3}, "C");
  ExpectItem(m.Item(5), 5, 14, {"D. Oslo "}, 8, 'D', {4, 6, 6, 4}, "D");
  ExpectItem(m.Item(6), 3, 21, {" Skip the question "}, 19, 'S', {5, 7, 7, 5}, "Skip");
  // Down and Right from Cancel wrap to A, item 2, never back to the start slot.
  ExpectItem(m.Item(7), 23, 21, {" Cancel the test "}, 17, 'C', {6, 2, 2, 6}, "Cancel");
}

TEST(PresentQuestion, ContinuationLinesMakeARectangleAndOnlyTheNextLetterStartsAChoice) {
  CourseRig rig(SectionData({
      QuestionItem("q1", "B", "Where?\n\nA. Lima\nB. Paris\nand suburbs\nC. Rome"),
      QuestionItem("q2", "A", "Where?\n\nA. Lima\nC. Rome\nB. Paris"),
  }));
  const Shown rect = Present(rig, "q1");
  ASSERT_TRUE(rect.ok);
  // A continuation line joins choice B, and every line is padded to the longest plus one: "and
  // suburbs" is 11 characters, so both lines are 12 wide.
  ExpectItem(rect.menu.Item(3), 5, 12, {"B. Paris    ", "and suburbs "}, 12, 'B', {2, 4, 4, 2}, "B");
  // C begins on row 14 because B's two lines fill rows 12 and 13.
  ExpectItem(rect.menu.Item(4), 5, 14, {"C. Rome "}, 8, 'C', {3, 5, 5, 3}, "a one-line choice is not padded");

  // "C. " while B is expected continues A; the "B. " after it is B.
  const Shown seq = Present(rig, "q2");
  ASSERT_TRUE(seq.ok);
  // Only the start slot, A, B, Skip and Cancel: the "C. " line was taken into A, so Cancel is item
  // 5.
  ASSERT_EQ(seq.menu.ItemCount, 5);
  ExpectItem(seq.menu.Item(2), 5, 11, {"A. Lima ", "C. Rome "}, 8, 'A', {5, 3, 3, 5},
             "A and its continuation");
  EXPECT_EQ(seq.menu.Item(3).ItemID, 'B');
}

TEST(PresentQuestion, TheStartSlotKeepsTheQuestionLineItSitsOn) {
  CourseRig rig(
      SectionData({QuestionItem("q1", "A", "Which city is the capital of Peru?\nA. Lima\nB. Cusco")}));
  const Shown q = Present(rig, "q1");
  ASSERT_TRUE(q.ok);
  // Three lines start on row 4 + (16 - 3) / 2 = 10, so the question line itself is the row above
  // choice A, and the start slot covers its first 20 characters.
  EXPECT_EQ(q.menu.Item(1).Row, 10);
  EXPECT_EQ(q.menu.Item(1).Lines[0], "Which city is the ca");
  EXPECT_EQ(q.menu.Item(1).Length, 20);
}

TEST(PresentQuestion, RefusesWhatCannotBeShownAndNamesTheKey) {
  // Ten one-line choices followed by six empty lines: sixteen lines in all.
  std::string sixteen = "A. a\nB. b\nC. c\nD. d\nE. e\nF. f\nG. g\nH. h\nI. i\nJ. j\n\n\n\n\n\n\n";
  std::string seventeen = "Q\n" + sixteen;
  // Each item breaks one limit that the last test stays within: eleven choices, a five-line
  // choice, seventeen lines, sixteen lines that begin with a choice, a 76-character question line,
  // a 75-character choice line, an empty answer key, a key E outside A to D, and no choice line at
  // all.
  CourseRig rig(SectionData({
      QuestionItem("qeleven", "A", "Q?\nA. a\nB. b\nC. c\nD. d\nE. e\nF. f\nG. g\nH. h\nI. i\nJ. j\nK. k"),
      QuestionItem("qfivelines", "A", "Q?\nA. a\nbbb\nccc\nddd\neee"),
      QuestionItem("qseventeen", "A", seventeen.substr(0, seventeen.size() - 1)),
      QuestionItem("qtoprow", "A", sixteen.substr(0, sixteen.size() - 1)),
      QuestionItem("qwide", "A", std::string(76, 'x') + "\nA. a"),
      QuestionItem("qwidechoice", "A", "Q?\nA. " + std::string(72, 'x')),
      QuestionItem("qnokey", "", "Q?\nA. a\nB. b"),
      QuestionItem("qoffkey", "E", "Q?\nA. a\nB. b\nC. c\nD. d"),
      QuestionItem("qnochoice", "A", "Q?\nno choices here"),
      {"qthree", "#qthree\nA\n\n"},
  }));
  struct Case {
    std::string key;
    std::string message;
  };
  // The name in each message is the key without its first character, cut to 20 characters: the
  // 25-character key loses its "q" and keeps 12345678901234567890. An item with nothing after its
  // answer line is reported like a missing one.
  const Case cases[] = {
      {"qmissing", "Item missing couldn't be found on the disk."},
      {"q123456789012345678901234", "Item 12345678901234567890 couldn't be found on the disk."},
      {"qthree", "Item three couldn't be found on the disk."},
      {"qeleven", "Item eleven doesn't fit on the screen."},
      {"qfivelines", "Item fivelines doesn't fit on the screen."},
      {"qseventeen", "Item seventeen doesn't fit on the screen."},
      {"qtoprow", "Item toprow doesn't fit on the screen."},
      {"qwide", "Item wide doesn't fit on the screen."},
      {"qwidechoice", "Item widechoice doesn't fit on the screen."},
      {"qnokey", "Item nokey has no correct answer among its choices."},
      {"qoffkey", "Item offkey has no correct answer among its choices."},
      {"qnochoice", "Item nochoice has no correct answer among its choices."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The snapshot is taken while the refusal waits for a key, and the x answers its prompt, so
    // each case uses exactly one key.
    rig.Type("<SNAP:refused>x");
    const Shown q = Present(rig, c.key);
    EXPECT_FALSE(q.ok);
    EXPECT_EQ(q.menu.ItemCount, 99) << "the answer menu is left alone";
    const platform::ScreenImage& refused = rig.Snap("refused");
    // The message sits on row 21 from column 2, padded with spaces to 78 characters.
    EXPECT_EQ(platform::ScreenRow(refused, 21).substr(2),
              c.message + std::string(78 - c.message.size(), ' '));
    EXPECT_EQ(platform::ScreenRow(refused, 23).substr(2, 29), "Press any key to continue ...");
    for (int row = 1; row <= 3; ++row)
      EXPECT_EQ(platform::ScreenRow(refused, row), rig.Row(row)) << "nothing drawn on the title rows";
    for (int row = 4; row <= 23; ++row) {
      // Row 22 is left out of the blank check.
      if (row == 22) continue;
      EXPECT_EQ(rig.Row(row).substr(1, 78), kBlankRow.substr(1, 78)) << "cleared afterwards, row " << row;
    }
    EXPECT_TRUE(rig.pc.keys.Finished());
  }
}

TEST(PresentQuestion, TheLargestLayoutThatFitsIsShown) {
  // Sixteen lines, ten choices, one of four lines, lines to column 79.
  std::string body = std::string(75, 'q') + "\n\nA. a\n" + std::string(74, 'a') + "\nccc\nddd\n";
  // Each choice line ends with a newline and QuestionItem adds one more, so the body's last line
  // is empty and the count reaches sixteen.
  for (char letter = 'B'; letter <= 'J'; ++letter) body += std::string(1, letter) + ". x\n";
  body += "\n";
  body.pop_back();
  CourseRig rig(SectionData({QuestionItem("qbig", "J", body)}));
  const Shown q = Present(rig, "qbig");
  ASSERT_TRUE(q.ok);
  // Thirteen items: the start slot, ten choices, Skip and Cancel.
  EXPECT_EQ(q.menu.ItemCount, 13);
  EXPECT_EQ(q.menu.Item(2).TextLines, 4);
  // The 74-character continuation is the widest of A's four lines, so Length is 75.
  EXPECT_EQ(q.menu.Item(2).Length, 75);
  // Choice J, item 11, lands on row 18: A starts on row 6 and takes four rows, then B to J take
  // one row each from row 10.
  EXPECT_EQ(q.menu.Item(11).Row, 18);
  EXPECT_EQ(rig.Row(4).substr(4, 76), std::string(75, 'q') + " ") << "up to column 79";
}

}  // namespace
}  // namespace qeb::taking

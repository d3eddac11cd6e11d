/*
 * Tests AdministerTest through the TestRun fixture, whose Give call builds the question list and
 * feeds a scripted key sequence. The tests follow one run from the first question to the result
 * screen: answering, skipping, cancelling, dropping a question that cannot be shown, and saving
 * the answers as a single response record. The answer codes read back with Codes hold a right
 * answer as its letter minus sixteen and a wrong one as the letter itself.
 */
#include "taking/test_administration.h"

#include <gtest/gtest.h>

#include <string>

#include "common/exit_request.h"
#include "support/golden.h"
#include "taking/test_run_fixture.h"

namespace qeb::taking {
namespace {

const std::string kBlankRow(80, ' ');
// Attribute byte that a highlighted menu item carries in a snapshot.
constexpr std::uint8_t kHighlight = 0x70;

// The question counter: 19 characters of row 21 from column 58 in the named snapshot.
std::string Counter(const TestRun& run, const std::string& snap) {
  return run.Row(snap, 21).substr(58, 19);
}

TEST(AdministerTest, RightWrongRightScoresTwoOfThreeAndSavesOnce) {
  TestRun run({Capital("q1", "A"), Capital("q2", "B"), Capital("q3", "c")});
  // RETURN on the start slot only rings; ESC only moves to Cancel.
  run.Give({"q1", "q2", "q3"}, "<SNAP:question><CR><ESC><SNAP:escape><DOWN><CR>a<CR>c<CR><SNAP:result><CR>");
  support::ExpectScreen(run.rig.Snap("question"), "taking/question");
  EXPECT_EQ(run.rig.pc.machine.console.BellCount(), 1) << "RETURN on the start slot";
  EXPECT_EQ(run.rig.Snap("escape").At(23, 21).attr, kHighlight) << "ESC highlights Cancel";
  // Right answers store their letter minus sixteen, 'A' giving '1' and 'C' giving '3'; q2 was
  // answered A against key B and stores 'A'. The key "c" of q3 matches regardless of case, and the
  // fourth position stays blank.
  EXPECT_EQ(run.Codes(4), "1A3 ");
  support::ExpectScreen(run.rig.Snap("result"), "taking/test_result");
  // Two of three gives 66%: 200 / 3 is cut down, not rounded.
  EXPECT_EQ(run.Row("result", 8).substr(2, 22), "You scored 2 out of 3.");
  EXPECT_EQ(run.Row("result", 8).substr(39, 23), "Percentage Score:   66%");

  const std::string saved = run.rig.dir.ReadFile(students::kResponseFileName);
  // The whole file is one record of kResponseRecordSize bytes, so the answers were written exactly
  // once.
  ASSERT_EQ(saved.size(), students::kResponseRecordSize) << "one record, saved once";
  // The answer codes start at byte 32 of the record.
  EXPECT_EQ(saved.substr(32, 4), "1A3 ");
  const students::StudentBytes student = [&] {
    students::StudentBytes b{};
    const std::string bytes = run.rig.dir.ReadFile(students::kStudentFileName);
    std::copy(bytes.begin(), bytes.end(), b.begin());
    return b;
  }();
  EXPECT_EQ(students::UnpackStudent(student).FirstResponse, 0);
  EXPECT_EQ(students::UnpackStudent(student).LastResponse, 0);
  // After the result bar every row of the work area except row 22 is blank again.
  for (int row = 4; row <= 23; ++row) {
    if (row != 22) {
      EXPECT_EQ(run.rig.Row(row).substr(1, 78), kBlankRow.substr(1, 78)) << row;
    }
  }
  EXPECT_TRUE(run.rig.pc.keys.Finished());
}

TEST(AdministerTest, ASkippedQuestionComesBackAfterTheOthersWithItsNumber) {
  TestRun run({Capital("q1", "A"), Capital("q2", "B"), Capital("q3", "C")});
  // The s skips q1; once q2 and q3 are answered it comes back.
  run.Give({"q1", "q2", "q3"}, "<SNAP:first>s<CR><SNAP:second>b<CR>c<CR><SNAP:again>a<CR><SNAP:result><CR>");
  EXPECT_EQ(Counter(run, "first"), "\xE2\x94\x82 Question 1 of 3");
  EXPECT_EQ(Counter(run, "second"), "\xE2\x94\x82 Question 2 of 3");
  // The returning question shows its own number, 1, not a fourth position.
  EXPECT_EQ(Counter(run, "again"), "\xE2\x94\x82 Question 1 of 3");
  EXPECT_EQ(run.Codes(3), "123");
  EXPECT_EQ(run.Row("result", 8).substr(2, 22), "You scored 3 out of 3.") << "presented 3 times, not 4";
}

TEST(AdministerTest, AQuestionThatCannotBeShownIsRemovedAndTheSearchStartsAgain) {
  TestRun run({Capital("q1", "A"), Capital("q3", "C"), Capital("q4", "D")});
  run.Give({"q1", "qgone", "q3", "q4"},
           "s<CR><SNAP:gone> <SNAP:back>a<CR><SNAP:third>c<CR>d<CR><SNAP:result><CR>");
  // qgone has no item, so its refusal appears and the space dismisses it.
  EXPECT_EQ(run.Row("gone", 21).substr(2, 40), "Item gone couldn't be found on the disk.");
  // After the removal the search starts again from the top of the list, where the skipped q1
  // waits, and the total drops to 3.
  EXPECT_EQ(Counter(run, "back"), "\xE2\x94\x82 Question 1 of 3") << "the skipped question comes first";
  EXPECT_EQ(Counter(run, "third"), "\xE2\x94\x82 Question 2 of 3");
  // Three header nodes and the three remaining keys.
  EXPECT_EQ(common::LineCount(run.questions), 6u) << "the missing question left the list";
  // The removed question's slot stays blank while the others keep their positions.
  EXPECT_EQ(run.Codes(4), "1 34");
  EXPECT_EQ(run.Row("result", 8).substr(2, 22), "You scored 3 out of 3.");
}

TEST(AdministerTest, CancelAsksFirstAndThenLeavesNoTrace) {
  TestRun run({Capital("q1", "A"), Capital("q2", "B")});
  // After q1 is answered, ESC reaches Cancel and RETURN asks the question; the next RETURN
  // declines and leaves Cancel highlighted, and y after a second RETURN confirms.
  run.Give({"q1", "q2"}, "a<CR><ESC><CR><SNAP:cancel_question><CR><SNAP:kept><CR><SNAP:asked_again>y<CR>");
  support::ExpectScreen(run.rig.Snap("cancel_question"), "taking/cancel_question");
  EXPECT_EQ(run.Row("kept", 23).substr(1, 78), kBlankRow.substr(1, 78));
  EXPECT_EQ(run.rig.Snap("kept").At(23, 21).attr, kHighlight) << "N keeps the question, on Cancel";
  EXPECT_EQ(run.Row("asked_again", 23).substr(2, 49), std::string(kCancelQuestion));
  EXPECT_EQ(run.rig.q.screen.LastKey, ' ');
  EXPECT_FALSE(run.rig.dir.Exists(students::kResponseFileName)) << "nothing saved";
  for (int row = 4; row <= 23; ++row) {
    if (row != 22) {
      EXPECT_EQ(run.rig.Row(row).substr(1, 78), kBlankRow.substr(1, 78)) << row;
    }
  }
  // Row 22 at column 58 shows the frame line's character again once the run is over.
  EXPECT_EQ(run.rig.Row(22).substr(58, 3), "\xE2\x94\x80") << "the frame line is whole again";
}

TEST(AdministerTest, AnswerCodesAreTheLetterOrTheLetterMinusSixteen) {
  const std::string ten = "Q?\nA. a\nB. b\nC. c\nD. d\nE. e\nF. f\nG. g\nH. h\nI. i\nJ. j";
  struct Case {
    std::string answerKey;
    std::string typed;
    char code;
  };
  const Case cases[] = {{"J", "j", ':'}, {"b", "b", '2'}, {"A", "a", '1'}, {"A", "j", 'J'}, {"I", "h", 'H'}};
  for (const Case& c : cases) {
    TestRun run({QuestionItem("q1", c.answerKey, ten)});
    run.Give({"q1"}, c.typed + "<CR><CR>");
    EXPECT_EQ(run.Codes(1), std::string(1, c.code)) << c.answerKey << " answered " << c.typed;
    EXPECT_EQ(CorrectCode('J'), ':');
  }
}

TEST(AdministerTest, AResultBarThatReadsNoKeyLeavesTheLastAnswersCodeInLastKey) {
  struct Case {
    const char* typed;
    std::uint8_t lastKey;
  };
  // RETURN on the result bar reads no new key, so LastKey keeps the code of the last answer: '1'
  // for a right A, 'B' for a wrong B.
  const Case cases[] = {{"a", '1'}, {"b", 'B'}};
  for (const Case& c : cases) {
    TestRun run({Capital("q1", "A")});
    run.Give({"q1"}, std::string(c.typed) + "<CR><CR>");
    EXPECT_EQ(run.rig.q.screen.LastKey, c.lastKey) << "answered " << c.typed;
  }
}

TEST(AdministerTest, NoQuestionToShowSaysSoAndSavesNothing) {
  struct Case {
    std::vector<std::string> keys;
    std::uint8_t lastKey;
  };
  // With no keys nothing is refused and LastKey keeps its 'K'; with qgone, the space that
  // dismisses its refusal is left in LastKey.
  const Case cases[] = {{{}, 'K'}, {{"qgone"}, ' '}};
  for (const Case& c : cases) {
    TestRun run({});
    run.rig.q.screen.LastKey = 'K';
    // One space per key dismisses each refusal, then one more dismisses the no-questions message.
    run.Give(c.keys, std::string(c.keys.size(), ' ') + "<SNAP:none> ");
    EXPECT_EQ(run.Row("none", 21).substr(2, 33), std::string(kNoQuestions));
    EXPECT_EQ(run.rig.q.screen.LastKey, c.lastKey) << c.keys.size() << " questions";
    EXPECT_FALSE(run.rig.dir.Exists(students::kResponseFileName));
    EXPECT_EQ(run.rig.Row(21).substr(1, 78), kBlankRow.substr(1, 78));
  }
}

TEST(AdministerTest, QuestionsTheChainCannotHoldEndTheTestInsteadOfLoopingForEver) {
  TestRun run({Capital("q1", "A")});
  run.rig.Type("<SNAP:none> ");
  run.questions = QuestionList(run.rig.q.services.Nodes, {"q1"});
  run.chain = nullptr;  // no record covers question 1
  // The list still holds q1, but with no chain record for it the run shows the no-questions
  // message and saves nothing.
  AdministerTest(run.rig.q.Session(), run.questions, run.chain, {});
  EXPECT_EQ(run.Row("none", 21).substr(2, 33), std::string(kNoQuestions));
  EXPECT_FALSE(run.rig.dir.Exists(students::kResponseFileName));
}

TEST(AdministerTest, QuitOnTheResultsBarEndsTheRunAfterTheSave) {
  TestRun run({Capital("q1", "A")});
  // q on the result bar throws ExitRequest only after the record is written, as the file size
  // shows.
  EXPECT_THROW(run.Give({"q1"}, "a<CR>q<CR>"), common::ExitRequest);
  EXPECT_EQ(run.rig.dir.ReadFile(students::kResponseFileName).size(), students::kResponseRecordSize);
}

}  // namespace
}  // namespace qeb::taking

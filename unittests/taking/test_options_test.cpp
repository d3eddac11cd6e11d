/*
 * Tests TestOptions, the menu for one test, and BuildResponseChain. OptionsRun builds the section
 * list the test list would hand over: the test's own pair followed by one pair per section. It
 * then passes the test's title node and that list to TestOptions along with a key script. The
 * options lead to taking a test section by section, to section reports, and back to the test list.
 * The BuildResponseChain cases check that answer slots are split into records of 66 and that freed
 * nodes are reused.
 */
#include "taking/test_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/exit_request.h"
#include "platform/keyboard.h"
#include "support/golden.h"
#include "taking/test_list.h"
#include "taking/test_run_fixture.h"

namespace qeb::taking {
namespace {

// The test "Geography" as the test list hands it over: its own pair, then
// the section "sec" (Capitals) and the section "xgone" whose item is
// missing.
struct OptionsRun : TestRun {
  // q1 and q2 are the two questions of section sec.
  OptionsRun() : TestRun({Capital("q1", "A"), Capital("q2", "B")}) {
    for (const char* text : {"bgeo", "Geography", "sec", "Capitals", "xgone", "Lost"}) {
      common::LineNode* node = common::NewLineNode(rig.q.services.Nodes);
      node->Text = text;
      common::AppendLine(sections, node);
    }
  }
  void Options(const std::string& script) {
    rig.Type(script);
    // Passes the second node, the test's title node "Geography", along with the whole list.
    TestOptions(rig.q.Session(), *sections->Next, sections);
  }
  common::LineList sections = nullptr;
};

TEST(TestOptions, EscapeHighlightsTestListAndReturnLeavesWithABlank) {
  OptionsRun run;
  run.rig.q.screen.LastKey = 'K';
  // LastKey starts as 'K', so the space it holds afterwards can only come from leaving.
  run.Options("<SNAP:options><ESC><SNAP:escape><CR>");
  support::ExpectScreen(run.rig.Snap("options"), "taking/test_options");
  // Column 32, row 12 is where ESC puts the highlight, on Test List.
  EXPECT_EQ(run.rig.Snap("escape").At(32, 12).attr, 0x70);
  EXPECT_EQ(run.rig.q.screen.LastKey, ' ');
  EXPECT_TRUE(run.rig.pc.keys.Finished());
}

TEST(TestOptions, SectionReportComesBackToTheSectionMenuAndOptionsToTheOptions) {
  OptionsRun run;
  // s opens the section report menu, RETURN chooses Capitals, and RETURN on the report returns to
  // that menu; o then goes back to the options.
  run.Options("s<CR><SNAP:report_menu><CR><SNAP:report><CR><SNAP:again>o<CR><SNAP:options><ESC><CR>");
  EXPECT_EQ(run.Row("report_menu", 23).substr(2, 54),
            "Select the section for which you want to see a report.");
  EXPECT_EQ(run.Row("report", 8).substr(4, 43), " No questions answered yet in this section.");
  EXPECT_EQ(run.Row("again", 23).substr(2, 54), "Select the section for which you want to see a report.");
  EXPECT_NE(platform::ScreenChars(run.rig.Snap("options")).find(" Section Report "), std::string::npos);
}

TEST(TestOptions, AFinishedOrCancelledTestLeadsBackToTheSectionMenu) {
  OptionsRun run;
  // Take a test, choose Capitals, answer A and B, then RETURN on the result bar; choose Capitals
  // again, ESC to Cancel, then RETURN and y to cancel; o returns to the options.
  run.Options("<CR><CR>a<CR>b<CR><CR><SNAP:after_test><CR><ESC><CR>y<CR><SNAP:after_cancel>o<CR><ESC><CR>");
  EXPECT_EQ(run.Row("after_test", 23).substr(2, 53), "Select the section for which you want to take a test.");
  EXPECT_EQ(run.Row("after_cancel", 23).substr(2, 53),
            "Select the section for which you want to take a test.");
  EXPECT_EQ(run.rig.dir.ReadFile(students::kResponseFileName).size(), students::kResponseRecordSize)
      << "only the finished test is saved";
  EXPECT_EQ(run.sections->Next->Next->Number, 3) << "AnswerSlots: the item's line count - 3";
  EXPECT_TRUE(run.rig.pc.keys.Finished());
}

TEST(TestOptions, AMissingSectionShowsTheMessageThenTheMenuThatLastKeyCalls) {
  // At once: the section menu comes again.
  OptionsRun first;
  // Choosing the second section, xgone, finds no item; the space dismisses the message.
  first.Options("<CR>b<CR><SNAP:missing> <SNAP:menu>o<CR><ESC><CR>");
  EXPECT_EQ(first.Row("missing", 21).substr(2, 43), std::string(kTestNotOnDisk));
  EXPECT_EQ(first.Row("missing", 23).substr(2, 29), "Press any key to continue ...");
  EXPECT_EQ(first.Row("menu", 23).substr(2, 53), "Select the section for which you want to take a test.");

  // After an earlier return to the options LastKey holds ESC: the options
  // menu comes back instead.
  OptionsRun later;
  // o goes back from the section menu to the options and leaves ESC in LastKey, so after the next
  // missing-section message the options menu is drawn instead.
  later.Options("<CR>o<CR><CR>b<CR> <SNAP:menu><ESC><CR>");
  EXPECT_EQ(later.Row("menu", 23).substr(2, 41), std::string(kMakeSelection));
  EXPECT_TRUE(later.rig.pc.keys.Finished());
}

// One record short of the response file's capacity: the test is given and
// saved, filling the file. The next test is not begun: the student is told
// at once, before the first question, and the options menu comes back.
TEST(TestOptions, ATestTheResponseFileCannotTakeIsNotBegun) {
  OptionsRun run;
  // kMaxRecords - 1 zero-filled records leave room for exactly one more.
  const std::string nearlyFull(
      static_cast<std::size_t>(students::kMaxRecords - 1) * students::kResponseRecordSize, '\0');
  run.rig.dir.WriteFile(students::kResponseFileName, nearlyFull);
  // The first test is taken and saved; RETURN then chooses the section again and the full-file
  // notice appears before any question, and the space returns to the options.
  run.Options("<CR><CR>a<CR>b<CR><CR><SNAP:saved><CR><SNAP:full> <SNAP:options><ESC><CR>");
  EXPECT_EQ(run.Row("saved", 23).substr(2, 53), "Select the section for which you want to take a test.");
  const std::string full = run.rig.dir.ReadFile(students::kResponseFileName);
  EXPECT_EQ(full.size(), static_cast<std::size_t>(students::kMaxRecords) * students::kResponseRecordSize);
  // The new record begins right after the earlier ones.
  EXPECT_EQ(full.substr(nearlyFull.size(), 8),
            "\x07"
            "ANN LEE")
      << "the last test fits and is saved";
  support::ExpectScreen(run.rig.Snap("full"), "taking/response_file_full");
  EXPECT_EQ(run.Row("options", 23).substr(2, 41), std::string(kMakeSelection));
  // The refused test wrote nothing: the file is byte for byte as it was after the first save.
  EXPECT_EQ(run.rig.dir.ReadFile(students::kResponseFileName), full);
  EXPECT_TRUE(run.rig.pc.keys.Finished());
}

TEST(BuildResponseChain, OneNodeForEveryStartedSixtySixSlots) {
  struct Case {
    int slots;
    std::vector<int> bases;
  };
  // Each node covers 66 slots, so the node count is slots divided by 66, rounded up: 133 gives 3
  // nodes with bases 0, 66 and 132, and zero or negative counts give none.
  const Case cases[] = {{-3, {}},      {0, {}},        {1, {0}},           {66, {0}},
                        {67, {0, 66}}, {132, {0, 66}}, {133, {0, 66, 132}}};
  for (const Case& c : cases) {
    students::ResponseNodePool pool;
    students::ResponseChain chain =
        BuildResponseChain(pool, c.slots, "ELIZABETH LEE-JONES", "section-key-longer-than-13");
    std::vector<int> bases;
    for (students::ResponseNode* node = chain; node != nullptr; node = node->Next) {
      bases.push_back(node->Record.QuestionBase);
      // Name and section key are cut to 13 characters.
      EXPECT_EQ(node->Record.Name, "ELIZABETH LEE");
      EXPECT_EQ(node->Record.SectionKey, "section-key-l");
      // The last of the 66 answer positions starts blank.
      EXPECT_EQ(node->Record.Answers[65], ' ');
      // No record number is set before saving.
      EXPECT_EQ(node->RecNo, students::kNoRecord);
    }
    EXPECT_EQ(bases, c.bases) << c.slots << " slots";
  }
}

TEST(BuildResponseChain, ASecondTestReusesTheNodesOfTheFirst) {
  students::ResponseNodePool pool;
  students::ResponseChain first = BuildResponseChain(pool, 133, "ANN LEE", "sec");
  students::ResponseNode* middleNode = first->Next;
  students::ResponseNode* lastNode = first->Next->Next;
  students::FreeResponseChain(pool, first);
  // Freeing pushes each node to the front of the free list in chain order, so the last node ends
  // up at the head.
  EXPECT_EQ(pool.Free, lastNode) << "given back from the first to the last, each to the front";
  students::ResponseChain second = BuildResponseChain(pool, 67, "ANN LEE", "sec");
  // The new chain takes nodes from the head: the old last node, then the middle one.
  EXPECT_EQ(second, lastNode);
  EXPECT_EQ(second->Next, middleNode);
  // Reuse allocates nothing new.
  EXPECT_EQ(pool.Allocated(), 3u);
  // A reused node gets its base set again: 66 for the second node.
  EXPECT_EQ(second->Next->Record.QuestionBase, 66);
}

}  // namespace
}  // namespace qeb::taking

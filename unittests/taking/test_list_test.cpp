/*
 * Tests TestList, the course menu loop: it lists the catalogue's tests, ten per menu with Menu
 * items linking several menus, alongside Sign-on and Quit. Choosing a test opens its options, and
 * leaving them returns to the same menu. CourseRig is given the number of tests; snapshots, the
 * key file and the node pool show what was drawn, looked up and released. Further cases cover the
 * debug log dump, too many tests, a student not on file and an empty course.
 */
#include "taking/test_list.h"

#include <gtest/gtest.h>

#include <string>

#include "common/exit_request.h"
#include "itemdb/key_file.h"
#include "platform/io_error.h"
#include "support/golden.h"
#include "taking/course_data.h"

namespace qeb::taking {
namespace {

const std::string kBlankRow(80, ' ');

std::size_t FreeNodes(const common::NodePool& pool) {
  std::size_t n = 0;
  for (const common::LineNode* node = pool.Free; node != nullptr; node = node->Next) ++n;
  return n;
}

// The log is compared with "\n" line ends, so carriage returns are dropped first.
std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST(TestList, ShowsOneCourseMenuUnderTheTitleRowAndLeavesForSignOn) {
  CourseRig rig(1);
  rig.Type("<SNAP:menu><ESC><SNAP:escape><CR>");
  TestList(rig.q.Session());
  support::ExpectScreen(rig.Snap("menu"), "taking/course_menu_one_test");
  const std::string title = platform::ScreenRow(rig.Snap("menu"), 2);
  EXPECT_EQ(title.substr(2, 36), "Velmor QEB Assessment Test, Ver. 2.1");
  EXPECT_EQ(title.substr(70, 10), " ANN LEE  ") << "the name ends in column 78";
  EXPECT_EQ(platform::ScreenRow(rig.Snap("menu"), 23).substr(2, 41), std::string(kMakeSelection));
  // ESC only moves the highlight to Sign-on; RETURN leaves.
  EXPECT_EQ(rig.Snap("escape").At(34, 9).attr, 0x70);
  EXPECT_TRUE(rig.pc.keys.Finished());
  EXPECT_EQ(FreeNodes(rig.q.services.Nodes), rig.q.services.Nodes.Allocated()) << "the catalogue is released";
  // Row 23's prompt is cleared on leaving.
  EXPECT_EQ(rig.Row(23).substr(1, 78), kBlankRow.substr(1, 78));
}

TEST(TestList, ElevenTestsGiveTwoMenusThatLeadToEachOther) {
  CourseRig rig(11);
  // m on the first menu opens the second, m there returns to the first, and s leaves through
  // Sign-on.
  rig.Type("<SNAP:menu1>m<CR><SNAP:menu2>m<CR><SNAP:again>s<CR>");
  TestList(rig.q.Session());
  support::ExpectScreen(rig.Snap("menu2"), "taking/course_menu_2_of_2");
  const std::string menu1 = platform::ScreenChars(rig.Snap("menu1"));
  const std::string menu2 = platform::ScreenChars(rig.Snap("menu2"));
  EXPECT_NE(menu1.find(" Test List 1 "), std::string::npos);
  // Ten tests fill the first menu, lettered A to J; the eleventh starts the second menu at A, and
  // no B follows.
  EXPECT_NE(menu1.find(" J - Test 10 "), std::string::npos);
  EXPECT_NE(menu1.find(" Menu 2 "), std::string::npos);
  EXPECT_NE(menu2.find(" Test List 2 "), std::string::npos);
  EXPECT_NE(menu2.find(" A - Test 11 "), std::string::npos);
  EXPECT_EQ(menu2.find(" B - "), std::string::npos);
  EXPECT_NE(menu2.find(" Menu 1 "), std::string::npos);
  // Coming back to menu 1 redraws it exactly as it was first shown.
  EXPECT_EQ(platform::ScreenChars(rig.Snap("again")), menu1);
}

TEST(TestList, ATestItemOfTheSecondMenuLoadsThatTestAndComesBack) {
  CourseRig rig(13);
  // c moves the highlight to Test 13 before RETURN opens its options; ESC and RETURN there leave
  // the options.
  rig.Type("m<CR>c<SNAP:chosen><CR><SNAP:options><ESC><CR><SNAP:back>s<CR>");
  TestList(rig.q.Session());
  EXPECT_NE(platform::ScreenChars(rig.Snap("chosen")).find(" C - Test 13 "), std::string::npos);
  EXPECT_NE(platform::ScreenChars(rig.Snap("options")).find(" Take a Test    "), std::string::npos);
  // From the test's options the course menu comes back, still the second one.
  EXPECT_NE(platform::ScreenChars(rig.Snap("back")).find(" Test List 2 "), std::string::npos);
  // The last key looked up was the 13th test's chapter.
  EXPECT_EQ(rig.q.db.keyFile.KeyCurrentKey(), "c13a");
  EXPECT_TRUE(rig.dir.Exists(students::kResponseFileName));
  EXPECT_EQ(FreeNodes(rig.q.services.Nodes), rig.q.services.Nodes.Allocated())
      << "sections and catalogue released";
}

TEST(TestList, ATestThatCannotBeLoadedLeadsBackToTheMenu) {
  support::DataSetPlan plan = CourseData(0);
  // The catalogue gets a test whose key #GONE names no item, so loading it fails.
  plan.banks.push_back({1, "GHOST.BNK", {{"bghost", "#GONE\nGhost Test\n"}}, {}});
  support::QebRig rig(plan);
  // A student record is written so that the signed-on student is on file.
  rig.dir.WriteFile(students::kStudentFileName, [] {
    students::StudentRecord ann;
    ann.Name = "ANN LEE";
    const students::StudentBytes b = students::PackStudent(ann);
    return std::string(b.begin(), b.end());
  }());
  rig.Open();
  rig.q.students.StudentName = "ANN LEE";
  // RETURN picks the ghost test; after the failed load the menu is back, and s leaves.
  rig.Type("<CR><SNAP:back>s<CR>");
  TestList(rig.q.Session());
  EXPECT_NE(platform::ScreenChars(rig.Snap("back")).find(" A - Ghost Test "), std::string::npos);
  EXPECT_TRUE(rig.pc.keys.Finished());
}

TEST(TestList, WritesTheCourseMenusToTheDebugLog) {
  CourseRig rig(1);
  rig.q.services.DebugLog.Assign(rig.pc.machine.files, "DEBUG.TXT");
  rig.q.services.DebugLog.Create();
  rig.q.services.DebugOn = true;
  rig.Type("s<CR>");
  TestList(rig.q.Session());
  rig.q.services.DebugLog.Close();
  // One menu: the box with its title, line type, corner, size and separator, then three items,
  // each with position, length, text, ID with its code, and links printed as Up, Down, Left,
  // Right.
  const std::string expected =
      "Number of Course Menus: 1\n"
      "\n"
      "DESCRIPTION:       Course Menu\n"
      "  Number of Items: 3\n"
      "  Box Fields:\n"
      "    Title:         Test List\n"
      "    Line Type:     2\n"
      "    UL Column/Row: 33/6\n"
      "    Width, Height: 14, 5\n"
      "    Separator:     8\n"
      "  Menu Item #1\n"
      "    Column/Row:    34/7\n"
      "    Length:        12\n"
      "    Text Lines:    1\n"
      "       A - Test 1 \n"
      "    Item ID:       A (65)\n"
      "    Up,Dn,Lf,Rt:   3, 2, 3, 2\n"
      "  Menu Item #2\n"
      "    Column/Row:    34/9\n"
      "    Length:        9\n"
      "    Text Lines:    1\n"
      "       Sign-on \n"
      "    Item ID:       S (83)\n"
      "    Up,Dn,Lf,Rt:   1, 3, 1, 3\n"
      "  Menu Item #3\n"
      "    Column/Row:    46/9\n"
      "    Length:        6\n"
      "    Text Lines:    1\n"
      "       Quit \n"
      "    Item ID:       Q (81)\n"
      "    Up,Dn,Lf,Rt:   2, 1, 2, 1\n";
  EXPECT_EQ(WithoutCarriageReturns(rig.dir.ReadFile("DEBUG.TXT")), expected);
}

TEST(TestList, DumpsEveryMenuWhenThereAreSeveral) {
  CourseRig rig(11);
  rig.q.services.DebugLog.Assign(rig.pc.machine.files, "DEBUG.TXT");
  rig.q.services.DebugLog.Create();
  rig.q.services.DebugOn = true;
  rig.Type("s<CR>");
  TestList(rig.q.Session());
  rig.q.services.DebugLog.Close();
  const std::string log = WithoutCarriageReturns(rig.dir.ReadFile("DEBUG.TXT"));
  // rfind at position 0 checks that the log begins with this text.
  EXPECT_EQ(log.rfind("Number of Course Menus: 2\n\nDESCRIPTION:       Course Menu\n", 0), 0u);
  const std::size_t second = log.find("    Title:         Test List 2\n");
  ASSERT_NE(second, std::string::npos);
  // Menus are dumped in order, the first before the second.
  EXPECT_LT(log.find("    Title:         Test List 1\n"), second);
}

TEST(TestList, ThirtyOneTestsEndTheProgramWithTheFatalErrorReport) {
  // Thirty-one tests need a fourth menu of ten, more than the three allowed, so TestList ends the
  // program with the error report on rows 2 and 3.
  CourseRig rig(31);
  EXPECT_THROW(TestList(rig.q.Session()), platform::ProgramExit);
  EXPECT_EQ(rig.Row(2).substr(0, 10), "QEB Error:");
  EXPECT_EQ(rig.Row(3).substr(0, 38), "Course Menus exceeded the maximum of 3");
}

TEST(TestList, QuitAsksForTheEndOfTheRun) {
  CourseRig rig(2);
  rig.Type("q<CR>");
  // Quit throws ExitRequest rather than returning.
  EXPECT_THROW(TestList(rig.q.Session()), common::ExitRequest);
  EXPECT_TRUE(rig.pc.keys.Finished());
}

TEST(TestList, AStudentWhoIsNotAddedSeesNoTests) {
  // Both a no answer and ESC decline adding the unknown student.
  for (const char* answer : {"n<CR>", "<ESC>"}) {
    CourseRig rig(2);
    rig.q.students.StudentName = "BOB ROY";
    rig.Type(answer);
    TestList(rig.q.Session());
    EXPECT_FALSE(rig.q.students.CurrentStudent) << answer;
    EXPECT_EQ(rig.Row(2), kBlankRow) << answer << ": no title row";
    // Declining leaves no title row and allocates no nodes, so no catalogue was built.
    EXPECT_EQ(rig.q.services.Nodes.Allocated(), 0u) << answer << ": nothing loaded";
  }
}

TEST(TestList, NoTestsLeadStraightBackToSignOn) {
  CourseRig rig(0);
  TestList(rig.q.Session());
  // No key is read and row 23 stays blank.
  EXPECT_EQ(rig.pc.keys.KeysRead(), 0u);
  EXPECT_EQ(rig.Row(23).substr(1, 78), kBlankRow.substr(1, 78));
}

}  // namespace
}  // namespace qeb::taking

/*
 * Runs the course menus a signed-on student picks tests from. TestList signs the student on,
 * builds the catalogue, turns it into one or more course menus (linked when there are several),
 * then loops: it draws the current menu and acts on the choice. The next-menu item pages round,
 * Sign-on leaves the loop, Quit frees the catalogue and throws ExitRequest, and any other item
 * opens that test through OpenTest, which loads its chapters and hands them to TestOptions. The
 * catalogue belongs to TestList and is freed before it returns or throws.
 */
#include "taking/test_list.h"

#include <string>

#include "common/exit_request.h"
#include "screen/menu_dump.h"
#include "screen/menu_engine.h"
#include "screen/program_menus.h"
#include "screen/screen_primitives.h"
#include "students/sign_on.h"
#include "students/student_file.h"
#include "taking/test_catalogue.h"
#include "taking/test_options.h"

namespace qeb::taking {

namespace {

void WriteTitleRow(const TestSession& t) {
  screen::Screen& s = t.screen;
  screen::ClearInnerRow(s, screen::kTitleRow);
  screen::WriteAt(s, 3, screen::kTitleRow, screen::kProgramTitle);
  const std::string& name = t.students.StudentName;
  // The name is right-aligned to end at column 78: a 10-character name starts at column 69.
  screen::WriteAt(s, 79 - static_cast<int>(name.size()), screen::kTitleRow, name);
}

void DumpCourseMenus(const TestSession& t) {
  const screen::CourseMenuSet& menus = t.taking.CourseMenus;
  t.services.DebugLog.WriteLine("Number of Course Menus: " + std::to_string(menus.MenuCount));
  // Course menus are numbered from 1.
  for (int m = 1; m <= menus.MenuCount; ++m)
    screen::DumpMenu(t.services.DebugLog, "Course Menu", menus.Menu(m));
}

// Loads the chosen test's sections and hands them to the test's options.
void OpenTest(const TestSession& t, const common::LineNode& keyNode, const common::LineNode& titleNode) {
  // Dropping the marker gives the key; empty text gives an empty key, which LoadChapters turns
  // into an empty list.
  const std::string testKey = keyNode.Text.empty() ? std::string() : keyNode.Text.substr(1);
  screen::ShowBusyMessage(t.screen, t.services.Busy, kLoadingTest);
  common::LineList sections = nullptr;
  LoadChapters(t.db, testKey, sections);
  // The response file is ensured whether or not the sections loaded.
  students::EnsureResponseFile(t.screen, t.files);
  screen::ClearStatusLine(t.screen);
  if (sections == nullptr) return;  // the test is gone: back to the course menu
  TestOptions(t, titleNode, sections);
  common::FreeLineList(t.services.Nodes, sections);
}

}  // namespace

void TestList(const TestSession& t) {
  screen::Screen& s = t.screen;
  students::FindOrAddStudent(s, t.db, t.students);
  if (!t.students.CurrentStudent) return;

  WriteTitleRow(t);
  screen::ClearWorkArea(s);
  screen::ShowBusyMessage(t.screen, t.services.Busy, kLoadingTests);
  common::LineList catalogue = nullptr;
  BuildTestCatalogue(t.db, catalogue);
  screen::ClearStatusLine(s);
  if (catalogue == nullptr) return;

  screen::CourseMenuSet& menus = t.taking.CourseMenus;
  screen::BuildCourseMenus(s, t.services, catalogue, menus);
  const bool paged = menus.MenuCount > 1;
  if (paged) screen::LinkCourseMenus(s, t.services, menus);
  if (t.services.DebugOn) DumpCourseMenus(t);

  int m = 1;
  bool done = false;
  while (!done) {
    const screen::MenuRecord& menu = menus.Menu(m);
    screen::MenuDraw(s, menu);
    screen::WriteAt(s, 3, screen::kStatusRow, kMakeSelection);
    // A paged menu ends with Sign-on, the next-menu item and Quit.
    const std::int16_t quitItem = menu.ItemCount;
    // With a single menu there is no next-menu item, and 0 marks that.
    const std::int16_t nextMenuItem = paged ? static_cast<std::int16_t>(quitItem - 1) : std::int16_t{0};
    // A paged menu of 12 items puts Quit at 12, next-menu at 11 and Sign-on at 10; an unpaged one
    // of 10 puts Quit at 10 and Sign-on at 9.
    const std::int16_t signOnItem = static_cast<std::int16_t>(quitItem - (paged ? 2 : 1));
    std::int16_t choice = 1;
    screen::MenuChoose(s, menu, signOnItem, choice);
    done = choice == signOnItem || choice == quitItem;
    screen::ClearWorkArea(s);
    screen::ClearStatusLine(s);

    if (choice == quitItem) {
      common::FreeLineList(t.services.Nodes, catalogue);
      throw common::ExitRequest{};
    }
    if (choice == nextMenuItem) {
      // Wraps round: with three menus, 1 goes to 2 and 3 goes back to 1.
      m = m % menus.MenuCount + 1;
      continue;
    }
    if (done) break;
    // Tests are counted across menus, so choice 3 on menu 2 is test kTestsPerCourseMenu + 3; each
    // test takes two catalogue nodes, hence the index 2*(n-1).
    const int testNumber = (m - 1) * screen::kTestsPerCourseMenu + choice;
    const common::LineNode* keyNode =
        common::LineAt(catalogue, static_cast<std::size_t>(2 * (testNumber - 1)));
    // A choice with no key and title pair behind it ends the list, leaving 'N' in LastKey.
    if (keyNode == nullptr || keyNode->Next == nullptr) {
      done = true;
      s.LastKey = 'N';
      break;
    }
    OpenTest(t, *keyNode, *keyNode->Next);
  }
  common::FreeLineList(t.services.Nodes, catalogue);
}

}  // namespace qeb::taking

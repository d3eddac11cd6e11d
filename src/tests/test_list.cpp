#include "tests/test_list.h"

#include <string>

#include "frame/exit_program.h"
#include "frame/program.h"
#include "screen/menu_dump.h"
#include "screen/menu_engine.h"
#include "screen/program_menus.h"
#include "screen/screen_primitives.h"
#include "students/sign_on.h"
#include "students/student_file.h"
#include "tests/test_catalogue.h"

namespace qeb::tests {

namespace {

void ClearStatusLine(screen::Screen& s) {
  screen::ClearArea(s, screen::kInnerLeft, screen::kStatusRow, screen::kInnerRight, screen::kStatusRow);
}

// A "Please wait" message on the status line with the busy indicator
// running right behind it.
void ShowLoading(Qeb& q, std::string_view message) {
  screen::WriteAt(q.screen, 3, screen::kStatusRow, message);
  frame::SetBusyPosition(q.frame.Busy, static_cast<std::int16_t>(q.m.console.WhereX()),
                         static_cast<std::int16_t>(q.m.console.WhereY()));
}

void WriteTitleRow(Qeb& q) {
  screen::Screen& s = q.screen;
  screen::ClearArea(s, screen::kInnerLeft, screen::kTitleRow, screen::kInnerRight, screen::kTitleRow);
  screen::WriteAt(s, 3, screen::kTitleRow, screen::kProgramTitle);
  const std::string& name = q.students.StudentName;
  screen::WriteAt(s, 79 - static_cast<int>(name.size()), screen::kTitleRow, name);
}

void DumpCourseMenus(Qeb& q) {
  const screen::CourseMenuSet& menus = q.menus.CourseMenus;
  q.frame.DebugLog.WriteLine("Number of Course Menus: " + std::to_string(menus.MenuCount));
  for (int m = 1; m <= menus.MenuCount; ++m) screen::DumpMenu(q.frame.DebugLog, "Course Menu", menus.Menu(m));
}

// Loads the chosen test's sections and hands them to the test's options.
void OpenTest(Qeb& q, const frame::LineNode& keyNode, [[maybe_unused]] const frame::LineNode& titleNode) {
  const std::string testKey = keyNode.Text.empty() ? std::string() : keyNode.Text.substr(1);
  ShowLoading(q, kLoadingTest);
  frame::LineList sections = nullptr;
  LoadChapters(q, testKey, sections);
  students::EnsureResponseFile(q);
  ClearStatusLine(q.screen);
  if (sections == nullptr) return;  // the test is gone: back to the course menu
  // TODO(TestOptions): hand the test over here, TestOptions(q, titleNode,
  // sections), once the test's options exist. Until then the sections are
  // released at once and the course menu comes back.
  frame::FreeLineList(q.frame.Nodes, sections);
}

}  // namespace

void TestList(Qeb& q) {
  screen::Screen& s = q.screen;
  students::FindOrAddStudent(q);
  if (!q.students.CurrentStudent) return;

  WriteTitleRow(q);
  screen::ClearWorkArea(s);
  ShowLoading(q, kLoadingTests);
  frame::LineList catalogue = nullptr;
  BuildTestCatalogue(q, catalogue);
  ClearStatusLine(s);
  if (catalogue == nullptr) return;

  screen::CourseMenuSet& menus = q.menus.CourseMenus;
  screen::BuildCourseMenus(s, q.frame, catalogue, menus);
  const bool paged = menus.MenuCount > 1;
  if (paged) screen::LinkCourseMenus(s, q.frame, menus);
  if (q.frame.DebugOn) DumpCourseMenus(q);

  int m = 1;
  bool done = false;
  while (!done) {
    const screen::MenuRecord& menu = menus.Menu(m);
    screen::MenuDraw(s, menu);
    screen::WriteAt(s, 3, screen::kStatusRow, kMakeSelection);
    // A paged menu ends with Sign-on, the next-menu item and Quit.
    const std::int16_t quitItem = menu.ItemCount;
    const std::int16_t nextMenuItem = paged ? static_cast<std::int16_t>(quitItem - 1) : std::int16_t{0};
    const std::int16_t signOnItem = static_cast<std::int16_t>(quitItem - (paged ? 2 : 1));
    std::int16_t choice = 1;
    screen::MenuChoose(s, menu, signOnItem, choice);
    done = choice == signOnItem || choice == quitItem;
    screen::ClearWorkArea(s);
    ClearStatusLine(s);

    if (choice == quitItem) {
      frame::FreeLineList(q.frame.Nodes, catalogue);
      ExitProgram(q);
    }
    if (choice == nextMenuItem) {
      m = m % menus.MenuCount + 1;
      continue;
    }
    if (done) break;
    const int testNumber = (m - 1) * screen::kTestsPerCourseMenu + choice;
    const frame::LineNode* keyNode = frame::LineAt(catalogue, static_cast<std::size_t>(2 * (testNumber - 1)));
    if (keyNode == nullptr || keyNode->Next == nullptr) {
      done = true;
      s.LastKey = 'N';
      break;
    }
    OpenTest(q, *keyNode, *keyNode->Next);
  }
  frame::FreeLineList(q.frame.Nodes, catalogue);
}

}  // namespace qeb::tests

/*
 * Runs the options for one chosen test: take a section, see a section report, or go back to the
 * test list. TestOptions loops on the options menu and sends every other choice to LoadAndRunTest,
 * which keeps offering the section menu until LastKey holds ESC, each time either reporting on the
 * chosen section or running it through RunSection. RunSection fetches the section's questions,
 * checks that the response file has room, records the start time and the questions' version,
 * shuffles, builds a response chain with BuildResponseChain, gives the test with AdministerTest,
 * and then frees both the chain and the questions.
 */
#include "taking/test_options.h"

#include "common/busy_indicator.h"
#include "itemdb/item_fetch.h"
#include "results/section_choice.h"
#include "results/section_report.h"
#include "screen/menu_engine.h"
#include "screen/program_menus.h"
#include "screen/screen_primitives.h"
#include "students/question_versions.h"
#include "students/student_file.h"
#include "students/test_details.h"
#include "taking/question_order.h"
#include "taking/test_administration.h"
#include "taking/test_list.h"

namespace qeb::taking {

namespace {

// The third option goes back to the test list.
constexpr std::int16_t kTestListItem = 3;
constexpr std::uint8_t kShowSectionsAgain = 1;  // any key but ESC keeps the section menu coming

std::string Cut(std::string_view text, std::size_t capacity) {
  return std::string(text.substr(0, capacity));
}

// Loads the section's questions, shuffles them, and gives the test.
void RunSection(const TestSession& t, common::LineNode& sectionNode) {
  screen::Screen& s = t.screen;
  screen::ShowBusyMessage(s, t.services.Busy, kLoadingSection);
  common::LineList questions = nullptr;
  int count = 0;
  itemdb::FetchItem(t.db, sectionNode.Text, 0, questions, count);
  // The question lines after the header: a count of 23 with kHeaderLines of 3 gives 20 slots.
  const int slots = count - kHeaderLines;
  // Stored even when the fetch fails.
  sectionNode.Number = static_cast<std::int16_t>(slots);
  if (questions == nullptr) {
    screen::ClearInnerRow(s, screen::kStatusRow);
    screen::WriteAt(s, 3, 21, kTestNotOnDisk);
    screen::WaitAnyKey(s);
    return;
  }

  // A test that could not be saved is not begun: the student is told at
  // once, not after answering every question, and the options come back.
  if (!students::ResponseFileCanTake(t.files, t.students.Directory, students::RecordsOfTest(slots))) {
    screen::WaitAnyKey(s, students::kResponseFileFullEarly);
    // ESC ends LoadAndRunTest's loop, so the options come back.
    s.LastKey = platform::kEsc;
    common::FreeLineList(t.services.Nodes, questions);
    return;
  }

  // The test starts now, on the section's questions as the item lists them
  // and as each of them reads now: the version its answers are saved on.
  students::TestDetails details;
  details.Started = t.clock.UtcSeconds();
  // Read before shuffling, so the version follows the questions in the order the item lists them.
  const students::SectionVersion version = students::ReadSectionVersion(
      t.db, common::LineAt(questions, kHeaderLines), students::ReadQuestionNames(t.files));
  details.Fingerprint = students::VersionFingerprint(version);
  std::int16_t questionCount = 0;
  ShuffleQuestions(questions, questionCount, t.clock, t.random);
  // The first node's text, without its marker, becomes the section key of every record.
  const std::string_view header = questions->Text;
  students::ResponseChain chain = BuildResponseChain(t.students.ResponsePool, slots, t.students.StudentName,
                                                     header.empty() ? header : header.substr(1));
  AdministerTest(t, questions, chain, details, &version);
  students::FreeResponseChain(t.students.ResponsePool, chain);
  common::FreeLineList(t.services.Nodes, questions);
}

}  // namespace

students::ResponseChain BuildResponseChain(students::ResponseNodePool& pool, int slots,
                                           std::string_view studentName, std::string_view sectionKey) {
  students::ResponseChain chain = nullptr;
  students::ResponseNode* last = nullptr;
  // Builds one record per kAnswersPerRecord slots, rounding up: 2*kAnswersPerRecord + 1 slots give
  // three records with QuestionBase 0, kAnswersPerRecord and 2*kAnswersPerRecord. Zero or fewer
  // slots give an empty chain.
  for (int base = 0; base < slots; base += students::kAnswersPerRecord) {
    students::ResponseNode* node = students::NewResponseNode(pool);
    node->Record.Name = Cut(studentName, students::kNameCapacity);
    node->Record.SectionKey = Cut(sectionKey, students::kSectionKeyCapacity);
    node->Record.QuestionBase = static_cast<std::int16_t>(base);
    (last == nullptr ? chain : last->Next) = node;
    last = node;
  }
  return chain;
}

void LoadAndRunTest(const TestSession& t, const common::LineNode& titleNode, common::LineList& sections,
                    std::int16_t mode) {
  screen::Screen& s = t.screen;
  // Declared outside the loop, so whatever ChooseSection leaves in start carries into the next
  // round.
  std::int16_t start = 1;
  do {
    // Reset each round, so one round's choice never changes how the next is read.
    std::int16_t chosenMode = mode;
    common::LineNode* sectionNode = nullptr;
    results::ChooseSection(s, t.results, titleNode, common::LineAt(sections, 2), start, sectionNode,
                           chosenMode);
    if (chosenMode == results::kBackToOptions) {
      s.LastKey = platform::kEsc;
    } else if (mode == results::kSeeReport) {
      results::SectionReport(s, t.files, t.students, t.results, *sectionNode);
      s.LastKey = kShowSectionsAgain;
    } else {
      // The loop goes on unless ESC is left in LastKey after the run, as RunSection does when the
      // response file is full.
      RunSection(t, *sectionNode);
    }
  } while (s.LastKey != platform::kEsc);
}

void TestOptions(const TestSession& t, const common::LineNode& titleNode, common::LineList& sections) {
  screen::Screen& s = t.screen;
  screen::MenuRecord options;
  screen::BuildOptionsMenu(options);
  std::int16_t choice = 1;
  do {
    screen::MenuDraw(s, options);
    screen::WriteAt(s, 3, 19, kTakeTestHelp);
    screen::WriteAt(s, 3, 20, kSectionReportHelp);
    screen::WriteAt(s, 3, 21, kTestListHelp);
    screen::WriteAt(s, 3, screen::kStatusRow, kMakeSelection);
    // Each round starts with the cursor on the first option.
    choice = 1;
    screen::MenuChoose(s, options, kTestListItem, choice);
    screen::ClearWorkArea(s);
    // The chosen item number is passed on as the mode that LoadAndRunTest compares with
    // results::kSeeReport.
    if (choice != kTestListItem) LoadAndRunTest(t, titleNode, sections, choice);
  } while (choice != kTestListItem);
  // LastKey is left blank for the test list.
  s.LastKey = ' ';
}

}  // namespace qeb::taking

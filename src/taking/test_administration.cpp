#include "taking/test_administration.h"

#include <algorithm>
#include <string>

#include "platform/letter_case.h"
#include "screen/announce.h"
#include "screen/menu_engine.h"
#include "screen/screen_primitives.h"
#include "students/student_file.h"
#include "taking/question_order.h"
#include "taking/question_presentation.h"
#include "taking/test_result.h"

namespace qeb::taking {

namespace {

constexpr char kCounterCorner = static_cast<char>(218);
constexpr char kCounterSide = static_cast<char>(179);
constexpr char kCounterJoin = static_cast<char>(193);
constexpr char kRule = static_cast<char>(screen::kRuleChar);
constexpr int kCounterTop = 20;
constexpr int kFrameRuleRow = 22;

// The counter's column: 59, or further left when the counter of a very long
// test would otherwise run past the frame.
int CounterColumn(const std::string& label) {
  return std::min<int>(kCounterColumn, screen::kInnerRight + 1 - static_cast<int>(label.size()));
}

// "Question n of m" in a box open to the right, joined to the frame line.
int DrawCounter(screen::Screen& s, int position, int total) {
  const std::string label =
      std::string(1, kCounterSide) + " Question " + std::to_string(position) + " of " + std::to_string(total);
  const int column = CounterColumn(label);
  screen::WriteAt(s, column, kCounterTop,
                  std::string(1, kCounterCorner) + std::string(static_cast<std::size_t>(79 - column), kRule));
  screen::WriteAt(s, column, kCounterTop + 1, label);
  screen::WriteAt(s, column, kFrameRuleRow, std::string(1, kCounterJoin));
  return column;
}

// The student's choice for the question on the screen: the item chosen,
// or 0 when the test was cancelled.
std::int16_t ChooseAnswer(screen::Screen& s, const screen::MenuRecord& menu) {
  std::int16_t choice = 1;  // the start slot: no answer preselected
  for (;;) {
    screen::MenuChoose(s, menu, menu.ItemCount, choice);
    screen::ClearStatusLine(s);
    if (choice != menu.ItemCount) return choice;
    screen::WriteAt(s, 3, screen::kStatusRow, kCancelQuestion);
    s.con.Write(static_cast<char>(screen::kBackStep));
    screen::ChooseKey(s, 'N', s.con.WhereX(), s.con.WhereY(), "YN");
    screen::ClearStatusLine(s);
    if (s.LastKey == 'Y') return 0;
  }
}

// Takes node out of the list: from behind previous (the last header node
// when it is the first question).
void RemoveQuestion(common::NodePool& pool, common::LineNode* previous, common::LineNode*& first,
                    common::LineNode* node) {
  previous->Next = node->Next;
  if (node == first) first = node->Next;
  node->Next = nullptr;
  common::LineList gone = node;
  common::FreeLineList(pool, gone);
}

// How one question on the screen ended.
enum class QuestionOutcome {
  kAnswered,   // a choice was taken; its letter comes with it
  kSkipped,    // it comes back after the others
  kTakenOut,   // it could not be shown and leaves the test
  kCancelled,  // the student cancelled the whole test
};

struct QuestionEnd {
  QuestionOutcome outcome;
  std::uint8_t letter = 0;  // the chosen letter when answered
};

// Shows the question of key at position and takes the student's choice,
// leaving the work area blank. LastKey is the chosen item's key, or a blank
// when the question was taken out or the test cancelled.
QuestionEnd AskQuestion(const TestSession& t, std::string_view key, int position, int total,
                        std::string& answerKey) {
  screen::Screen& s = t.screen;
  screen::MenuRecord& menu = t.taking.AnswerMenu;
  // Said before the question, or before why it cannot be shown.
  screen::Announce(s, "Question " + std::to_string(position) + " of " + std::to_string(total));
  if (!PresentQuestion(s, t.services, t.db, key, answerKey, menu)) {
    s.LastKey = ' ';
    screen::ClearWorkArea(s);
    return {QuestionOutcome::kTakenOut};
  }
  const int counterColumn = DrawCounter(s, position, total);
  screen::WriteAt(s, 3, screen::kStatusRow, kChooseAnswer);
  screen::MenuDraw(s, menu);
  const std::int16_t choice = ChooseAnswer(s, menu);
  screen::WriteAt(s, counterColumn, kFrameRuleRow, std::string(1, kRule));
  screen::ClearWorkArea(s);
  if (choice == 0) {
    s.LastKey = ' ';
    return {QuestionOutcome::kCancelled};
  }
  s.LastKey = menu.Item(choice).ItemID;
  if (s.LastKey == students::kSkipped) return {QuestionOutcome::kSkipped};
  return {QuestionOutcome::kAnswered, s.LastKey};
}

}  // namespace

void AdministerTest(const TestSession& t, common::LineList& questions, students::ResponseChain& chain,
                    const students::TestDetails& details, const students::SectionVersion* version) {
  screen::Screen& s = t.screen;
  Score score;
  common::LineNode* header = common::LineAt(questions, kHeaderLines - 1);
  common::LineNode* first = header != nullptr ? header->Next : nullptr;
  int total = static_cast<int>(common::LineCount(first));
  common::LineNode* current = nullptr;
  common::LineNode* previous = nullptr;
  int position = 0;

  while (score.Answered < total) {
    std::uint8_t code = students::kNotAnswered;
    // A question the chain does not cover can never be answered; a search
    // that has passed every question without an open one ends the test
    // rather than going round for ever.
    int looked = 0;
    do {
      if (++looked > total + 1) break;
      if (current != nullptr) {
        previous = current;
        current = current->Next;
        ++position;
      }
      if (current == nullptr) {
        current = first;
        previous = header;
        position = 1;
      }
      students::GetAnswer(current->Number, chain, code);
    } while (code != students::kNotAnswered && code != students::kSkipped);
    if (looked > total + 1) {
      total = score.Answered;
      break;
    }

    std::string answerKey;
    const QuestionEnd end = AskQuestion(t, current->Text, position, total, answerKey);
    if (end.outcome != QuestionOutcome::kTakenOut && code == students::kNotAnswered) ++score.Presented;
    switch (end.outcome) {
      case QuestionOutcome::kCancelled: return;  // nothing is kept
      case QuestionOutcome::kTakenOut:
        RemoveQuestion(t.services.Nodes, previous, first, current);
        current = nullptr;
        --total;
        break;
      case QuestionOutcome::kSkipped: students::SetAnswer(current->Number, chain, students::kSkipped); break;
      case QuestionOutcome::kAnswered: {
        std::uint8_t stored = end.letter;
        if (platform::UpperLetter(static_cast<std::uint8_t>(answerKey[0])) == end.letter) {
          stored = CorrectCode(end.letter);
          ++score.Correct;
        }
        students::SetAnswer(current->Number, chain, stored);
        ++score.Answered;
        // The code stays in LastKey for whoever reads it after the test.
        s.LastKey = stored;
        break;
      }
    }
  }

  if (total == 0) {
    screen::ClearWorkArea(s);
    screen::WriteAt(s, 3, kQuestionNoticeRow, kNoQuestions);
    screen::WaitAnyKey(s);
    screen::ClearWorkArea(s);
    return;
  }
  ShowTestResult(t, chain, details, score, version);
}

}  // namespace qeb::taking

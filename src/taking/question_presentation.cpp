#include "taking/question_presentation.h"

#include <algorithm>
#include <vector>

#include "common/busy_indicator.h"
#include "platform/letter_case.h"
#include "screen/announce.h"
#include "screen/menu_announcements.h"
#include "screen/screen_primitives.h"

namespace qeb::taking {

namespace {

constexpr std::size_t kStartSlotWidth = 20;
constexpr int kBarRow = 21;
constexpr int kSkipColumn = 3;
constexpr int kCancelColumn = 23;
constexpr std::size_t kKeyShown = 20;
// Text written at column 5 must end by column 79, inside the frame.
constexpr std::size_t kMaxLineWidth = screen::kInnerRight - kQuestionColumn + 1;

void SetLabel(screen::MenuItem& item, int column, int row, std::string_view label, std::uint8_t id) {
  item.Column = static_cast<std::int16_t>(column);
  item.Row = static_cast<std::int16_t>(row);
  item.Lines[0] = std::string(label);
  item.Length = static_cast<std::int16_t>(label.size());
  item.ItemID = id;
}

// Tells the student that the question named by key cannot be shown.
void Refuse(screen::Screen& s, std::string_view key, std::string_view why) {
  const std::string_view shown = key.size() > 1 ? key.substr(1, kKeyShown) : std::string_view();
  screen::WriteAt(s, 3, kQuestionNoticeRow, "Item " + std::string(shown) + std::string(why));
  screen::WaitAnyKey(s);
  screen::ClearWorkArea(s);
}

// A line written where it stands in the question (text or a short line).
struct TextLine {
  int row;
  const std::string* text;
};

// The question's screen: its text lines and its answer menu. fits is false
// when the item breaks one of the limits of the work area or the menu.
struct Layout {
  screen::MenuRecord menu;
  std::vector<TextLine> text;
  int choices = 0;
  bool fits = true;
};

bool IsChoiceLine(const std::string& line, char letter) {
  return line.size() >= 3 && line[0] == letter && line[1] == '.' && line[2] == ' ';
}

void AddContinuation(screen::MenuItem& item, const std::string& line, Layout& layout) {
  if (item.TextLines >= screen::kMaxItemLines) {
    layout.fits = false;
    return;
  }
  ++item.TextLines;
  item.Lines[static_cast<std::size_t>(item.TextLines - 1)] = line + " ";
  item.Length = std::max(item.Length, static_cast<std::int16_t>(line.size() + 1));
  for (int j = 0; j < item.TextLines; ++j) {
    std::string& text = item.Lines[static_cast<std::size_t>(j)];
    if (text.size() < static_cast<std::size_t>(item.Length))
      text.resize(static_cast<std::size_t>(item.Length), ' ');
  }
}

Layout LayOut(const common::LineNode* firstLine) {
  Layout layout;
  screen::MenuReset(layout.menu);
  screen::MenuRecord& menu = layout.menu;
  int lineCount = 0;
  for (const common::LineNode* node = firstLine; node != nullptr; node = node->Next) ++lineCount;
  if (lineCount > kMaxQuestionLines) layout.fits = false;

  int row = screen::kWorkTop + (kMaxQuestionLines - lineCount) / 2;
  char nextLetter = 'A';
  int k = 1;  // item 1 is the start slot
  for (const common::LineNode* node = firstLine; node != nullptr && layout.fits; node = node->Next, ++row) {
    const std::string& line = node->Text;
    if (line.size() < 3) {
      layout.text.push_back({row, &line});
    } else if (IsChoiceLine(line, nextLetter)) {
      if (layout.choices == kMaxChoices) {
        layout.fits = false;
        break;
      }
      ++k;
      ++layout.choices;
      SetLabel(menu.Item(k), kQuestionColumn, row, line + " ", static_cast<std::uint8_t>(nextLetter));
      ++nextLetter;
    } else if (k == 1) {
      layout.text.push_back({row, &line});
    } else {
      AddContinuation(menu.Item(k), line, layout);
    }
    if (line.size() > kMaxLineWidth ||
        (k > 1 && static_cast<std::size_t>(menu.Item(k).Length) > kMaxLineWidth))
      layout.fits = false;
  }
  if (!layout.fits) return layout;

  const int skip = k + 1;
  const int cancel = k + 2;
  SetLabel(menu.Item(skip), kSkipColumn, kBarRow, " Skip the question ", 'S');
  SetLabel(menu.Item(cancel), kCancelColumn, kBarRow, " Cancel the test ", 'C');
  screen::SetNeighbours(menu.Item(cancel), skip, 2, 2, skip);
  menu.ItemCount = static_cast<std::int16_t>(cancel);
  screen::MenuItem& first = menu.Item(2);
  first.Up = static_cast<std::int16_t>(cancel);
  first.Left = static_cast<std::int16_t>(cancel);

  // The start slot sits on the row above the first choice. Where a line of
  // the question stands there, the slot carries that line's first
  // characters, so that its highlight does not wipe out the question.
  screen::MenuItem& start = menu.Item(1);
  std::string slot(kStartSlotWidth, ' ');
  for (const TextLine& line : layout.text)
    if (line.row == first.Row - 1) slot = line.text->substr(0, kStartSlotWidth);
  slot.resize(kStartSlotWidth, ' ');
  SetLabel(start, kQuestionColumn, first.Row - 1, slot, 0);
  screen::SetNeighbours(start, cancel, 2, 2, cancel);
  // The title rows above the work area are never drawn on.
  if (start.Row < screen::kWorkTop) layout.fits = false;
  return layout;
}

// Whether the first letter of the answer key, as a capital, is one of the
// question's choices: otherwise no answer could ever be right.
bool AnswerIsAChoice(const std::string& answerKey, int choices) {
  if (answerKey.empty()) return false;
  const std::uint8_t letter = platform::UpperLetter(static_cast<std::uint8_t>(answerKey[0]));
  return letter >= 'A' && letter < 'A' + choices;
}

// The question as it is said when it appears: its text, then every choice
// with its letter ("A, Oxygen. B, Carbon dioxide.").
void AnnounceQuestion(screen::Screen& s, const Layout& layout) {
  std::string text;
  for (const TextLine& line : layout.text) text += *line.text + " ";
  screen::Announce(s, text);
  for (int k = 2; k < 2 + layout.choices; ++k) screen::Announce(s, screen::SpokenItem(layout.menu.Item(k)));
}

}  // namespace

bool PresentQuestion(screen::Screen& s, common::Services& services, itemdb::ItemDb& db, std::string_view key,
                     std::string& answerKey, screen::MenuRecord& menu) {
  screen::ClearWorkArea(s);
  screen::ClearInnerRow(s, screen::kStatusRow);
  screen::ShowBusyMessage(s, services.Busy, kLoadingQuestion);
  answerKey.clear();

  common::LineList lines = nullptr;
  int count = 0;
  itemdb::FetchItem(db, key, 0, lines, count);
  const common::LineNode* second = common::LineAt(lines, 1);
  if (second != nullptr) answerKey = second->Text;
  const common::LineNode* fourth = common::LineAt(lines, 3);

  bool shown = false;
  if (fourth == nullptr) {
    Refuse(s, key, " couldn't be found on the disk.");
  } else {
    Layout layout = LayOut(fourth);
    if (!layout.fits) {
      Refuse(s, key, " doesn't fit on the screen.");
    } else if (!AnswerIsAChoice(answerKey, layout.choices)) {
      Refuse(s, key, " has no correct answer among its choices.");
    } else {
      screen::ClearInnerRow(s, screen::kStatusRow);
      for (const TextLine& line : layout.text) screen::WriteAt(s, kQuestionColumn, line.row, *line.text);
      AnnounceQuestion(s, layout);
      menu = layout.menu;
      shown = true;
    }
  }
  common::FreeLineList(services.Nodes, lines);
  return shown;
}

}  // namespace qeb::taking

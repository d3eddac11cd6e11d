/*
 * Converts a question read from a bank into this program's Question. Texts are normalised line by
 * line, choices become lettered lines, and the right index becomes an answer letter. WeightedKind
 * and WarnSkipped let the readers reject question kinds this program cannot give.
 */
#include "lms/imported_question.h"

#include "shared/course_layout.h"
#include "shared/text_normalise.h"

namespace qeb::course {

namespace {

bool CanBeKey(const std::string& name) {
  return !name.empty() && name.size() <= kMaxItemKey && name[0] != '#' &&
         name.find_first_of(" \t") == std::string::npos;
}

}  // namespace

Question ToQuestion(const ImportedQuestion& imported, Diagnostics& diag) {
  Question q;
  q.place = imported.place;
  q.category = imported.category;
  q.mixChoices = imported.mixChoices;
  if (const auto title = NormaliseLine(imported.title, imported.place, diag); title && CanBeKey(*title)) {
    q.key = *title;
    q.keyFromBank = true;
  }
  for (const ImportedLine& line : imported.text)
    if (auto text = NormaliseLine(line.text, line.place, diag))
      q.lines.push_back(
          {text->empty() ? QuestionLineKind::kEmpty : QuestionLineKind::kText, *text, line.place});
  for (std::size_t c = 0; c < imported.choices.size(); ++c) {
    // Letters run from A to Z, and any choice past the 26th is also lettered Z. The answer letter
    // below is clamped the same way.
    const std::string letter(1, static_cast<char>('A' + std::min<std::size_t>(c, 25)));
    bool first = true;
    for (const ImportedLine& line : imported.choices[c]) {
      auto text = NormaliseLine(line.text, line.place, diag);
      // A line that fails normalisation is dropped without using up the choice's first line, so
      // the next line gets the letter. Later empty lines are dropped, and continuations are
      // indented three spaces to sit under the text after "A. ".
      if (!text) continue;
      if (first)
        q.lines.push_back({QuestionLineKind::kChoice, letter + ". " + *text, line.place});
      else if (!text->empty())
        q.lines.push_back({QuestionLineKind::kContinuation, "   " + *text, line.place});
      first = false;
    }
  }
  q.answer = std::string(1, static_cast<char>('A' + std::min<std::size_t>(imported.right, 25)));
  if (auto note = NormaliseLine(imported.note, imported.place, diag)) {
    // The third line is only kept, never shown: a long feedback is cut rather than refused.
    q.note = TrimLeft(note->substr(
        note->find_first_not_of('#') == std::string::npos ? note->size() : note->find_first_not_of('#')));
    if (q.note.size() > kMaxLine) {
      diag.Warn(imported.place,
                "the general feedback is cut to 80 characters to be kept as the item's third line");
      q.note.resize(kMaxLine);
    }
  }
  return q;
}

std::optional<std::string> WeightedKind(const std::vector<double>& weights) {
  std::size_t right = 0;
  bool partial = false;
  for (const double weight : weights) {
    if (weight == 100.0)
      ++right;
    else if (weight != 0.0)
      partial = true;
  }
  // For example, {100, 0, 0} gives nullopt, while {100, 100} or {50, 50} give several right
  // answers. {100, -25} gives partial credit, since any weight other than 0 or 100 counts as
  // partial. {0, 0} gives nullopt and is left for the caller to refuse.
  if (right > 1 || (partial && right == 0)) return "several-right-answers";
  if (partial) return "partial-credit (answer weights)";
  return std::nullopt;
}

void WarnSkipped(const SourcePlace& place, const std::string& kind, Diagnostics& diag) {
  diag.Warn(place, "skipped a " + kind +
                       " question: only multiple-choice questions with one right answer and true/false "
                       "questions can be given");
}

}  // namespace qeb::course

/*
 * Parses Aiken-format quiz text into questions, one line at a time, through a small state machine.
 * ReadAiken splits the content and feeds each numbered line to AikenParser::Line, which moves
 * between the states for between questions, question text, choices and after the answer. Begin
 * resets the current question, Choice and Add collect its lines, and Answer checks the letter and
 * stores the finished question. Errors and warnings go to diag while parsing goes on, so one pass
 * reports all of a file's problems; KEY: and NOTE: lines directly after ANSWER attach to the
 * question just stored.
 */
#include "course/aiken_reader.h"

#include "platform/letter_case.h"
#include "shared/text_normalise.h"

namespace qeb::course {

namespace {

enum class State { kBetween, kQuestion, kChoices, kAfterAnswer };

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string Letter(char c) {
  return std::string(1, c);
}

// current is built up line by line and copied into questions once its ANSWER line, or an ANSWER
// without choices, is read; nextLetter is the letter the next choice must have.
struct AikenParser {
  const std::string& fileName;
  Diagnostics& diag;
  std::vector<Question> questions;
  State state = State::kBetween;
  Question current;
  char nextLetter = 'A';
  bool lastWasEmpty = false;

  void Begin(const SourcePlace& place) {
    current = Question{};
    current.place = place;
    nextLetter = 'A';
    lastWasEmpty = false;
    state = State::kQuestion;
  }

  void Add(QuestionLineKind kind, std::string text, const SourcePlace& place) {
    current.lines.push_back({kind, std::move(text), place});
    lastWasEmpty = kind == QuestionLineKind::kEmpty;
  }

  void MissingAnswer(const SourcePlace& at) {
    // A place without a line number (the end of the file) gives the bare message; otherwise the
    // line that interrupted the choices is named.
    diag.Error(current.place,
               "the question has no ANSWER line" +
                   (at.line > 0 ? " (line " + std::to_string(at.line) +
                                      " is neither a choice, an indented continuation nor ANSWER:)"
                                : std::string()));
  }

  void Answer(std::string_view rest, const SourcePlace& place) {
    const std::string answer = TrimLeft(rest);
    // The latest accepted choice: after choices A to D nextLetter is E, so last is D and "ANSWER:
    // e" upper-cases to E and is refused.
    const char last = static_cast<char>(nextLetter - 1);
    if (answer.empty()) {
      diag.Error(place, "the ANSWER line names no letter");
    } else {
      const char letter = platform::UpperLetter(answer[0]);
      if (letter < 'A' || letter > last)
        diag.Error(place, "ANSWER " + Letter(answer[0]) + " names no choice (the question has choices A to " +
                              Letter(last) + ")");
    }
    // The question is stored even with a bad answer, so KEY: and NOTE: lines after it still
    // attach.
    current.answer = answer;
    questions.push_back(current);
    state = State::kAfterAnswer;
  }

  // A choice line in any state that takes one.
  void Choice(const std::string& text, const SourcePlace& place) {
    const char letter = text[0];
    // A choice out of order is dropped with an error, and nextLetter stays where it was.
    if (letter != nextLetter) {
      diag.Error(place, "choice " + Letter(letter) + " where choice " + Letter(nextLetter) +
                            " was expected (choices run A, B, C, ... in order)");
      return;
    }
    // Reached only with letter equal to nextLetter, so K is refused once A to J were taken, and
    // nextLetter stays at K.
    if (letter > 'J') {
      diag.Error(place, "choice " + Letter(letter) + ": a question has at most 10 choices (A to J)");
      return;
    }
    // substr(2) skips the letter and its '.' or ')'; "A.text" and "A. text" both give "text".
    std::string body = TrimLeft(std::string_view(text).substr(2));
    if (body.empty()) {
      diag.Error(place, "choice " + Letter(letter) + " has no text");
      body.push_back('?');  // appended: GCC 12 -O3 warns (-Wrestrict) of a literal assigned
    }
    // Stored as "A. body" whatever separator the line used.
    Add(QuestionLineKind::kChoice, Letter(letter) + ". " + body, place);
    ++nextLetter;
    state = State::kChoices;
  }

  // Other quiz systems also read "A)text" and "A.text" as a choice; without
  // the blank only the letter that comes next counts, so that "U.S. ..."
  // can still be question text.
  bool IsChoiceHere(std::string_view text) const {
    // With nextLetter A, "A.text" is a choice, while "U.S. policy" is not: U is not the next
    // letter and "U." is not followed by a blank.
    return LooksLikeChoice(text) ||
           (text.size() > 2 && text[0] == nextLetter && (text[1] == '.' || text[1] == ')'));
  }

  void Line(const std::string& raw, const SourcePlace& place) {
    // When NormaliseLine gives nothing, the raw line trimmed on the right is used.
    const std::string text = NormaliseLine(raw, place, diag).value_or(TrimRight(raw));
    const bool indented = !raw.empty() && (raw[0] == ' ' || raw[0] == '\t');
    const bool empty = text.empty();
    const bool answer = StartsWith(text, "ANSWER:");
    // "Answer: b" after the choices can mean nothing else; it is read, but
    // other quiz systems need the keyword in capitals.
    const bool answerInSmallLetters = !answer && platform::UpperLetters(text.substr(0, 7)) == "ANSWER:";
    // KEY: and NOTE: count only directly after the answer; any other line, even an empty one, ends
    // that state and is handled as between questions.
    if (state == State::kAfterAnswer) {
      if (StartsWith(text, "KEY:")) {
        questions.back().key = TrimLeft(std::string_view(text).substr(4));
        return;
      }
      if (StartsWith(text, "NOTE:")) {
        questions.back().note = TrimLeft(std::string_view(text).substr(5));
        return;
      }
      state = State::kBetween;
    }
    switch (state) {
      case State::kAfterAnswer:
      case State::kBetween:
        if (empty) return;
        if (answer) {
          diag.Error(place, "an ANSWER line without a question");
          return;
        }
        Begin(place);
        // The question is begun but the choice line is not added, so the lines that follow still
        // land in a question.
        if (LooksLikeChoice(text)) {
          diag.Error(place, "choices without question text before them");
          return;
        }
        Add(QuestionLineKind::kText, text, place);
        return;
      case State::kQuestion:
        if (answer) {
          diag.Error(place, "the question has no choices before its ANSWER line");
          state = State::kAfterAnswer;
          // A question without choices is still stored, and KEY: and NOTE: lines may follow it.
          questions.push_back(current);
          return;
        }
        if (empty) return Add(QuestionLineKind::kEmpty, "", place);
        // An indented line is always question text, never a choice.
        if (!indented && IsChoiceHere(text)) return Choice(text, place);
        return Add(QuestionLineKind::kText, text, place);
      case State::kChoices:
        if (answer) return Answer(std::string_view(text).substr(7), place);
        if (answerInSmallLetters) {
          std::string written = "\"";  // appended to: GCC 12 -O3 warns (-Wrestrict) of "\"" + a string
          written += text.substr(0, 7);
          diag.Warn(place, written +
                               "\" is read as ANSWER:, but the keyword is ANSWER: in capitals (other quiz "
                               "systems refuse the question)");
          return Answer(std::string_view(text).substr(7), place);
        }
        if (empty) return Add(QuestionLineKind::kEmpty, "", place);
        if (indented) {
          // The line is added even after the error, as a continuation of the latest choice.
          if (lastWasEmpty)
            diag.Error(place, "a continuation line must follow its choice directly, without an empty line");
          return Add(QuestionLineKind::kContinuation, text, place);
        }
        if (IsChoiceHere(text)) return Choice(text, place);
        // An unindented line that is neither a choice nor ANSWER ends the current question without
        // storing it.
        MissingAnswer(place);
        // Go on as if a new question began here, so that later errors still make sense.
        Begin(place);
        Add(QuestionLineKind::kText, text, place);
        return;
    }
  }
};

}  // namespace

bool LooksLikeChoice(std::string_view text) {
  // Any capital, then '.' or ')', then the end or a blank: "B)" and "C. x" match, "B.x" does not.
  return text.size() >= 2 && platform::IsUpperLetter(text[0]) && (text[1] == '.' || text[1] == ')') &&
         (text.size() == 2 || text[2] == ' ');
}

std::vector<Question> ReadAiken(std::string_view content, const std::string& fileName, Diagnostics& diag) {
  AikenParser parser{fileName, diag, {}, State::kBetween, {}, 'A', false};
  int number = 0;
  for (const std::string& raw : SplitLines(content)) parser.Line(raw, SourcePlace{fileName, ++number});
  // A question still being read at the end has no ANSWER and is not stored; only the error is
  // added.
  if (parser.state == State::kQuestion || parser.state == State::kChoices)
    parser.MissingAnswer(SourcePlace{});
  return parser.questions;
}

}  // namespace qeb::course

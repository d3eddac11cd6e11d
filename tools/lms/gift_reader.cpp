/*
 * ReadGift splits the file into questions at blank lines outside answer blocks. It skips "//"
 * comment lines and takes "$CATEGORY:" lines as the category for the questions after them. Each
 * question whose category matches goes to GiftParser::ReadOne. ReadOne resolves escapes, reads the
 * optional "::title::" and "[format]", the text around the answer block, and the answers, then
 * adds the converted question. Essay, numerical, matching, short-answer and weight-kind questions
 * are skipped with a warning; malformed ones get an error and are dropped.
 */
#include "lms/gift_reader.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "lms/category_path.h"
#include "lms/imported_question.h"
#include "lms/text_format.h"
#include "platform/letter_case.h"
#include "shared/text_normalise.h"

namespace qeb::course {

namespace {

// One character of a question with its escape resolved: "\~" is a plain
// "~" that starts no answer, "\n" a line break.
struct GiftChar {
  // The resolved character: "\n" is stored as a line feed and "\~" as '~'.
  char c;
  // True when the character came from an escape, so mark tests pass it over as text.
  bool escaped;
  // The source line the character came from.
  int line;
};

using GiftText = std::vector<GiftChar>;

// A backslash before any other character stays, with that character, as two plain characters: "\a"
// stays "\a".
constexpr std::string_view kEscapable = "~=#{}:\\n";

// Only an unescaped character counts as a mark, so "\=" is text.
bool Is(const GiftChar& g, char c) {
  return !g.escaped && g.c == c;
}

// An escaped "\n" is not blank, so trimming never removes a line break the author asked for.
bool IsBlank(const GiftChar& g) {
  return !g.escaped && (g.c == ' ' || g.c == '\t' || g.c == '\n');
}

// Resolves the escapes of the lines of one question.
GiftText Tokenise(const std::vector<std::pair<std::string, int>>& lines) {
  GiftText out;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const auto& [text, line] = lines[l];
    for (std::size_t i = 0; i < text.size(); ++i) {
      // A backslash at the end of a line has nothing to escape and stays as text.
      if (text[i] == '\\' && i + 1 < text.size() && kEscapable.find(text[i + 1]) != std::string_view::npos) {
        ++i;
        out.push_back({text[i] == 'n' ? '\n' : text[i], true, line});
      } else {
        out.push_back({text[i], false, line});
      }
    }
    if (l + 1 < lines.size()) out.push_back({'\n', false, line});
  }
  return out;
}

// Returns to when there is no unescaped c, so callers compare the result with to.
std::size_t Find(const GiftText& text, char c, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (Is(text[i], c)) return i;
  return to;
}

// Where count unescaped c in a row begin in [from, to); to when nowhere.
std::size_t FindRun(const GiftText& text, char c, std::size_t count, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i + count <= to; ++i) {
    std::size_t n = 0;
    while (n < count && Is(text[i + n], c)) ++n;
    if (n == count) return i;
  }
  return to;
}

std::size_t SkipBlanks(const GiftText& text, std::size_t from, std::size_t to) {
  while (from < to && IsBlank(text[from])) ++from;
  return from;
}

// Escape flags are dropped here, so an escaped '~' becomes a plain '~' in the text.
std::string Plain(const GiftText& text, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out.push_back(text[i].c);
  return out;
}

std::string Trimmed(const GiftText& text, std::size_t from, std::size_t to) {
  while (to > from && IsBlank(text[to - 1])) --to;
  return Plain(text, SkipBlanks(text, from, to), to);
}

// to starts at the end of the block, is cut at the next answer's mark, then cut again before any
// '#' feedback.
struct Answer {
  bool right = false;            // "=" rather than "~"
  std::optional<double> weight;  // "%50%"
  std::size_t from = 0, to = 0;  // the answer's text
  int line = 0;
};

// category carries over from question to question; ReadGift sets it from "$CATEGORY:" lines.
// questions collects everything that Add accepts.
struct GiftParser {
  const std::string& fileName;
  Diagnostics& diag;
  std::vector<Question> questions;
  std::string category;

  SourcePlace At(int line) const { return SourcePlace{fileName, line}; }

  // The text of [from, to) as lines. Auto-formatted and plain text keep the
  // source's line ends, so each line keeps its own source line; HTML and
  // Markdown run lines together and are placed at their first line.
  std::vector<ImportedLine> Lines(const GiftText& text, std::size_t from, std::size_t to, TextFormat format,
                                  bool& figure) {
    from = SkipBlanks(text, from, to);
    while (to > from && IsBlank(text[to - 1])) --to;
    std::vector<ImportedLine> out;
    if (from >= to) return out;
    // Formatted output has no tie to source lines, so every line gets the place of the text's
    // first character.
    if (format == TextFormat::kHtml || format == TextFormat::kMarkdown) {
      FormattedText formatted = FormatText(Plain(text, from, to), format);
      figure = figure || formatted.hasFigure;
      for (std::string& line : formatted.lines) out.push_back({std::move(line), At(text[from].line)});
      return out;
    }
    std::size_t start = from;
    // i runs up to to inclusive so that the last line is flushed. Lines break at every line feed,
    // escaped or not.
    for (std::size_t i = from; i <= to; ++i) {
      if (i < to && text[i].c != '\n') continue;
      out.push_back({TrimLeft(TrimRight(Plain(text, start, i))), At(text[start < to ? start : from].line)});
      start = i + 1;
    }
    return out;
  }

  // The lines of one choice: line ends in the source run together, "\n" breaks.
  std::vector<ImportedLine> ChoiceLines(const GiftText& text, std::size_t from, std::size_t to,
                                        TextFormat format, bool& figure) {
    GiftText joined;
    for (std::size_t i = from; i < to; ++i) {
      // An unescaped line feed becomes one space, with trailing blanks before it and leading
      // blanks after it removed: "red \n   car" becomes "red car".
      if (!Is(text[i], '\n')) {
        joined.push_back(text[i]);
        continue;
      }
      while (!joined.empty() && IsBlank(joined.back())) joined.pop_back();
      joined.push_back({' ', false, text[i].line});
      // The -1 makes up for the loop's ++i, so scanning resumes at the first non-blank character.
      i = SkipBlanks(text, i + 1, to) - 1;
    }
    std::vector<ImportedLine> lines = Lines(joined, 0, joined.size(), format, figure);
    // A plain choice is one answer, so all its lines take the place where the answer began.
    if (format != TextFormat::kHtml && format != TextFormat::kMarkdown)
      for (ImportedLine& line : lines) line.place = At(text[from].line);
    return lines;
  }

  void ReadOne(const std::vector<std::pair<std::string, int>>& source) {
    const GiftText text = Tokenise(source);
    std::size_t pos = SkipBlanks(text, 0, text.size());
    // A question that is blank after resolving escapes adds nothing.
    if (pos == text.size()) return;
    ImportedQuestion q;
    q.category = category;
    q.place = At(text[pos].line);
    // A title counts only when "::" stands at the very start of the question.
    if (FindRun(text, ':', 2, pos, text.size()) == pos) {
      const std::size_t end = FindRun(text, ':', 2, pos + 2, text.size());
      if (end == text.size()) {
        diag.Error(q.place, "the question's name has no closing \"::\"");
        return;
      }
      q.title = Trimmed(text, pos + 2, end);
      pos = SkipBlanks(text, end + 2, text.size());
    }
    TextFormat format = TextFormat::kMoodle;
    if (pos < text.size() && Is(text[pos], '[')) {
      const std::size_t close = Find(text, ']', pos, text.size());
      // The format is taken only when the name is known and a ']' closes it; otherwise the '['
      // stays as question text.
      if (const auto named = TextFormatNamed(platform::LowerLetters(Plain(text, pos + 1, close)));
          named && close < text.size()) {
        format = *named;
        pos = close + 1;
      }
    }
    const std::size_t open = Find(text, '{', pos, text.size());
    // A question without any '{' is a description and is skipped with a warning.
    if (open == text.size()) return WarnSkipped(q.place, "description (text without answers)", diag);
    const std::size_t close = Find(text, '}', open + 1, text.size());
    // A '{' before the closing '}' is read as an unclosed block.
    if (close == text.size() || Find(text, '{', open + 1, close) < close) {
      diag.Error(At(text[open].line), "the answers opened with \"{\" here have no closing \"}\"");
      return;
    }
    if (!MarksEscaped(text, pos, open, close, format)) return;
    bool figure = false;
    // Answers in the middle of the sentence leave a blank where they stood.
    GiftText body(text.begin() + static_cast<std::ptrdiff_t>(pos),
                  text.begin() + static_cast<std::ptrdiff_t>(open));
    // Non-blank text after '}' makes it a missing-word question. The blank is pushed as escaped
    // characters so that it is never read as marks: "The {=Nile ~Rhine} is long." becomes "The " +
    // blank + " is long.".
    const bool missingWord = SkipBlanks(text, close + 1, text.size()) < text.size();
    if (missingWord) {
      for (const char c : std::string_view(kMissingWordBlank)) body.push_back({c, true, text[open].line});
      body.insert(body.end(), text.begin() + static_cast<std::ptrdiff_t>(close + 1), text.end());
    }
    q.text = Lines(body, 0, body.size(), format, figure);

    std::size_t from = SkipBlanks(text, open + 1, close);
    const int blockLine = text[open].line;
    // An empty block is an essay; a block starting with '#' is numerical.
    if (from == close) return WarnSkipped(q.place, "essay", diag);
    if (Is(text[from], '#')) return WarnSkipped(q.place, "numerical", diag);
    std::size_t end = close;
    // "####" starts the general feedback, kept as the item's third line.
    if (const std::size_t general = FindRun(text, '#', 4, from, close); general < close) {
      q.note = JoinOnOneLine(FormatText(Trimmed(text, general + 4, close), format).lines);
      end = general;
    }
    // The text before any '#' feedback, in lower case, so "{TRUE#well done}" reads as "true".
    const std::string truth = platform::LowerLetters(Trimmed(text, from, Find(text, '#', from, end)));
    if (truth == "t" || truth == "true" || truth == "f" || truth == "false") {
      // The true and false choices are both placed at the block's line, true first; a right index
      // of 0 means true.
      q.choices = {{{kTrueChoice, At(blockLine)}}, {{kFalseChoice, At(blockLine)}}};
      q.right = truth[0] == 't' ? 0 : 1;
      return Add(q, figure);
    }
    std::vector<Answer> answers;
    for (std::size_t i = from; i < end; ++i) {
      // Each unescaped '=' or '~' ends the previous answer and starts a new one.
      if (Is(text[i], '=') || Is(text[i], '~')) {
        if (!answers.empty()) answers.back().to = i;
        Answer a;
        a.right = text[i].c == '=';
        a.line = text[i].line;
        std::size_t at = SkipBlanks(text, i + 1, end);
        if (at < end && Is(text[at], '%')) {
          const std::size_t percent = Find(text, '%', at + 1, end);
          const std::string number = Plain(text, at + 1, percent);
          char* rest = nullptr;
          a.weight = std::strtod(number.c_str(), &rest);
          // The whole text between the percent signs must be a number: "%abc%", "%%" and a missing
          // closing '%' are all errors.
          if (number.empty() || *rest != '\0' || percent == end) {
            diag.Error(At(a.line), "\"%" + number + "\" is not an answer weight such as %50%");
            return;
          }
          at = percent + 1;
        }
        a.from = at;
        a.to = end;
        answers.push_back(a);
        // The -1 makes up for the loop's ++i, so scanning resumes at the answer's text, after any
        // weight.
        i = at - 1;
      } else if (answers.empty() && !IsBlank(text[i])) {
        diag.Error(At(text[i].line), "the answers must begin with \"=\" (right) or \"~\" (wrong)");
        return;
      }
    }
    std::vector<double> weights;
    bool anyWrong = false;
    for (Answer& a : answers) {
      a.to = Find(text, '#', a.from, a.to);  // the answer's own feedback is not kept
      // "->" in a right answer marks a matching pair.
      if (a.right && Plain(text, a.from, a.to).find("->") != std::string::npos)
        return WarnSkipped(q.place, "matching", diag);
      // Without a weight, '=' counts as 100 and '~' as 0.
      weights.push_back(a.weight.value_or(a.right ? 100.0 : 0.0));
      anyWrong = anyWrong || !a.right;
    }
    // Only right answers make a short-answer question, with several accepted answers.
    if (!anyWrong) return WarnSkipped(q.place, "short-answer", diag);
    // When WeightedKind names a kind for these weights, the question is skipped as that kind.
    if (const auto kind = WeightedKind(weights)) return WarnSkipped(q.place, *kind, diag);
    // The first answer weighted exactly 100 is the right one, whether written "=" or "~%100%".
    const auto right = std::find(weights.begin(), weights.end(), 100.0);
    if (right == weights.end()) {
      diag.Error(At(blockLine), "none of the answers is marked right with \"=\"");
      return;
    }
    q.right = static_cast<std::size_t>(right - weights.begin());
    q.mixChoices = true;  // as the bank would show them; true/false keeps its order
    for (const Answer& a : answers) {
      std::vector<ImportedLine> lines = ChoiceLines(text, a.from, a.to, format, figure);
      // Every answer needs text; one empty answer drops the whole question.
      if (lines.empty()) {
        diag.Error(At(a.line), "an answer without text");
        return;
      }
      q.choices.push_back(std::move(lines));
    }
    Add(q, figure);
  }

  // The question's text before its answers [from, open) and after them
  // holds no mark that GIFT reads (an HTML tag's attributes, src="...", are
  // no text): a second answer block, or an unescaped "}", "=", "~" or "::",
  // most often means that the blank line before the next question is
  // missing, and two questions would run together without a word.
  bool MarksEscaped(const GiftText& text, std::size_t from, std::size_t open, std::size_t close,
                    TextFormat format) {
    const std::string apart = "; questions are separated by a blank line";
    // Only a '{' after the block is checked here; one inside the block was rejected by ReadOne.
    if (const std::size_t second = Find(text, '{', close + 1, text.size()); second < text.size()) {
      diag.Error(At(text[second].line), "a second answer block \"{...}\" in one question" + apart);
      return false;
    }
    bool inTag = false;
    for (std::size_t i = from; i < text.size(); ++i) {
      // The answer block itself is jumped over; only the text before and after it is checked.
      if (i == open) i = close + 1;
      if (i >= text.size()) break;
      // In HTML, characters between '<' and '>' are skipped, so an attribute such as src="a=b"
      // passes.
      if (format == TextFormat::kHtml && (Is(text[i], '<') || Is(text[i], '>'))) inTag = Is(text[i], '<');
      if (inTag) continue;
      // A single ':' is allowed; only a pair is a mark.
      const bool colons = Is(text[i], ':') && i + 1 < text.size() && Is(text[i + 1], ':');
      if (!colons && !Is(text[i], '}') && !Is(text[i], '=') && !Is(text[i], '~')) continue;
      const std::string mark = colons ? "::" : std::string(1, text[i].c);
      const std::string escaped = colons ? "\\:\\:" : "\\" + mark;
      diag.Error(At(text[i].line), "\"" + mark + "\" in the question text must be written \"" + escaped +
                                       "\" (GIFT reads it as a mark)" + apart);
      return false;
    }
    return true;
  }

  void Add(const ImportedQuestion& q, bool figure) {
    if (figure) diag.Warn(q.place, "the question refers to a figure, which is left out");
    // The warning comes first; ToQuestion may report further problems through diag.
    questions.push_back(ToQuestion(q, diag));
  }
};

bool IsComment(std::string_view line) {
  // A line is a comment when it starts with "//" after leading blanks, even inside an answer
  // block.
  const std::string text = TrimLeft(line);
  return text.rfind("//", 0) == 0;
}

// True when the line leaves an answer block open ("{" without its "}").
bool ChangesDepth(std::string_view line, bool open) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A backslash skips the next character, so "\{" and "\}" leave the state as it was.
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == '{') {
      open = true;
    } else if (line[i] == '}') {
      // There is no nesting count: the last brace on the line decides, so "{a{b}" ends closed.
      open = false;
    }
  }
  return open;
}

}  // namespace

std::vector<Question> ReadGift(std::string_view content, const std::string& fileName, Diagnostics& diag,
                               const std::string& wanted) {
  GiftParser parser{fileName, diag, {}, {}};
  std::vector<std::pair<std::string, int>> question;
  bool inAnswers = false;
  int number = 0;
  // The category is checked when the question ends, against the category in force at that moment.
  auto finish = [&] {
    if (!question.empty() && CategoryMatches(parser.category, wanted)) parser.ReadOne(question);
    question.clear();
  };
  for (const std::string& raw : SplitLines(content)) {
    ++number;
    // Comment lines are skipped without ending the question they stand in.
    if (IsComment(raw)) continue;
    const std::string line = TrimRight(raw);
    // Empty lines part questions, but not inside an answer block.
    if (line.empty() && !inAnswers) {
      finish();
      continue;
    }
    // A category line counts only between questions. 10 is the length of "$CATEGORY:".
    if (!inAnswers && question.empty() && TrimLeft(line).rfind("$CATEGORY:", 0) == 0) {
      parser.category = TrimLeft(TrimLeft(line).substr(10));
      continue;
    }
    question.emplace_back(line, number);
    inAnswers = ChangesDepth(line, inAnswers);
  }
  // A block still open at the end of the file gets an error at the question's first line, and the
  // question is dropped.
  if (inAnswers && !question.empty())
    diag.Error(SourcePlace{fileName, question.front().second},
               "the question's answer block has no closing \"}\"");
  else
    finish();
  return parser.questions;
}

}  // namespace qeb::course

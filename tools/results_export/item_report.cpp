/*
 * Writes the question analysis of the chosen sections in three forms: text for a terminal, CSV and
 * JSON. All three read the same SectionAnalysis values. Missing figures show as a dash in text, an
 * empty field in CSV and null in JSON. The text form first tries one table with every column, and
 * falls back to short headings with each question's text on its own line when the terminal is too
 * narrow. Its choices move to their own line too if still needed.
 */
#include "item_report.h"

#include <algorithm>
#include <string>

#include "number_text.h"
#include "text_escape.h"
#include "text_table.h"

namespace qeb::results_export {

namespace {

// A figure, or an empty text where there is none.
std::string Percent(std::optional<double> value) {
  // Figures are written with one decimal. No value gives an empty text, which OrDash and OrNull
  // then turn into each format's placeholder.
  return DecimalOf(value, 1).value_or("");
}

std::string Coefficient(std::optional<double> value) {
  // Coefficients such as KR-20 are written with three decimals.
  return DecimalOf(value, 3).value_or("");
}

std::string OrDash(const std::string& text) {
  return text.empty() ? "-" : text;
}

std::string OrNull(const std::string& number) {
  return number.empty() ? "null" : number;
}

std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

const char* Which(Attempts attempts) {
  switch (attempts) {
    case Attempts::kFirst: return "each student's first test of the section";
    case Attempts::kLast: return "each student's last test of the section";
    case Attempts::kAll: return "every test of the section";
  }
  return "";
}

std::string Letter(int index) {
  // Index 0 gives "A" and 4 gives "E", for use in headings, cells and JSON keys.
  return std::string(1, static_cast<char>('A' + index));
}

// "[A=10] B=1 C=1 D=0": the key in brackets.
std::string ChoicesCell(const QuestionResult& q) {
  std::string cell;
  // Letters past the question's own choices appear only when someone answered them, as
  // LettersShown decides.
  for (int letter = 0; letter < LettersShown(q); ++letter) {
    const std::string count =
        Letter(letter) + "=" + std::to_string(q.choices[static_cast<std::size_t>(letter)]);
    if (!cell.empty()) cell += ' ';
    // The count of the letter equal to the answer key is the one set in brackets.
    cell += 'A' + letter == q.question->answer ? "[" + count + "]" : count;
  }
  if (q.skipped > 0) cell += " skipped=" + std::to_string(q.skipped);
  return cell;
}

std::string FlagNames(const QuestionResult& q) {
  std::string names;
  // The flag names are joined with "; " into one cell.
  for (const Flag& flag : q.flags) names += (names.empty() ? "" : "; ") + std::string(FlagName(flag.kind));
  return names;
}

std::string JsonLetters(const std::array<int, kLetters>& counts, int shown) {
  std::string json = "{";
  // Only the first shown letters are written, so a four-choice question gives keys A to D unless a
  // later letter was answered.
  for (int letter = 0; letter < shown; ++letter)
    json += (letter > 0 ? ", \"" : "\"") + Letter(letter) +
            "\": " + std::to_string(counts[static_cast<std::size_t>(letter)]);
  return json + "}";
}

// Writes text at indent; on a terminal of columns characters, wrapped to
// them, each further line two characters further in.
void Say(std::ostream& out, const std::string& text, std::size_t indent, std::optional<std::size_t> columns) {
  const std::string margin(indent, ' ');
  // Text is written whole when no width is known, when the indent leaves at most two columns, or
  // when it already fits.
  if (!columns || *columns <= indent + 2 || indent + TextWidth(text) <= *columns) {
    out << margin << text << '\n';
    return;
  }
  // With 80 columns and indent 6, text wider than 74 is wrapped to 74. Each line after the first
  // gets two extra spaces.
  const std::vector<std::string> lines = WrapText(text, *columns - indent, 2);
  for (std::size_t i = 0; i < lines.size(); ++i) out << margin << (i > 0 ? "  " : "") << lines[i] << '\n';
}

constexpr std::size_t kMargin = 2;      // before every line of the table
constexpr std::size_t kTextIndent = 6;  // a question's own lines below its row, and its flags
// The columns of the figures, as their headings say them in the full table
// and in the short one of a narrow terminal.
const std::vector<std::string> kFullHeadings = {"#",        "Key",      "Answer",      "Tried",   "Right",
                                                "Facility", "Discrim.", "Upper-lower", "Choices", "Question"};
const std::vector<std::string> kShortHeadings = {"#",    "Key",   "Ans", "Tried",  "Right",
                                                 "Fac.", "Disc.", "U-L", "Choices"};
// Figures, the choices and the question text are left- or right-aligned by these flags, in table
// column order.
const std::vector<bool> kRightAligned = {true, false, false, true, true, true, true, true, false, false};

std::vector<std::string> Figures(const QuestionResult& q) {
  // These are the eight figure columns. Callers append the choices and, in the full table, the
  // question text.
  return {std::to_string(q.question->position),
          q.question->key,
          std::string(1, q.question->answer),
          std::to_string(q.attempts),
          std::to_string(q.correct),
          OrDash(Percent(q.facility)),
          OrDash(Percent(q.discrimination)),
          OrDash(Percent(q.upperLower))};
}

std::size_t Widest(const std::vector<std::string>& lines) {
  std::size_t widest = 0;
  // The margin is counted in, so the result can be compared directly with the terminal's columns.
  for (const std::string& line : lines) widest = std::max(widest, kMargin + TextWidth(line));
  return widest;
}

void WriteFlags(std::ostream& out, const QuestionResult& q, std::optional<std::size_t> columns) {
  for (const Flag& flag : q.flags)
    Say(out, std::string("! ") + FlagName(flag.kind) + ": " + flag.numbers, kTextIndent + 2, columns);
}

// The questions of a as one table, a row each with its text last; or, when
// that is wider than the terminal, with short headings and each
// question's text (and, if they do not fit either, its choices) on lines
// of their own below its row.
void WriteQuestionsTable(std::ostream& out, const SectionAnalysis& a, std::optional<std::size_t> columns) {
  // The heading row comes first, so lines[0] is the heading and lines[i + 1] is question i.
  std::vector<std::vector<std::string>> rows = {kFullHeadings};
  for (const QuestionResult& q : a.questions) {
    rows.push_back(Figures(q));
    rows.back().push_back(ChoicesCell(q));
    rows.back().push_back(q.question->text);
  }
  std::vector<std::string> lines = TableLines(rows, kRightAligned);
  // Without a known width the full table is always written, however wide.
  if (!columns || Widest(lines) <= *columns) {
    out << '\n' << std::string(kMargin, ' ') << lines[0] << '\n';
    for (std::size_t i = 0; i < a.questions.size(); ++i) {
      out << std::string(kMargin, ' ') << lines[i + 1] << '\n';
      WriteFlags(out, a.questions[i], columns);
    }
    return;
  }
  rows = {kShortHeadings};
  for (const QuestionResult& q : a.questions) {
    rows.push_back(Figures(q));
    rows.back().push_back(ChoicesCell(q));
  }
  lines = TableLines(rows, kRightAligned);
  // The choices stay in the row only if the short table still fits. Otherwise the choices column
  // is dropped and the table is laid out again.
  const bool choicesInRow = Widest(lines) <= *columns;
  if (!choicesInRow) {
    // The choices cell is the last in each row, heading row included, so pop_back removes that
    // column everywhere.
    for (auto& row : rows) row.pop_back();
    lines = TableLines(rows, kRightAligned);
  }
  out << '\n';
  Say(out,
      "Fac. = facility (% right), Disc. = discrimination (%), U-L = upper minus lower group (% points); "
      "each question's text below its row.",
      kMargin, columns);
  out << std::string(kMargin, ' ') << lines[0] << '\n';
  // With 40 columns the text is cut to 34. At 7 columns or fewer the width falls to 1, so the
  // subtraction cannot wrap around.
  const std::size_t textWidth = *columns > kTextIndent + 1 ? *columns - kTextIndent : 1;
  for (std::size_t i = 0; i < a.questions.size(); ++i) {
    const QuestionResult& q = a.questions[i];
    out << std::string(kMargin, ' ') << lines[i + 1] << '\n';
    // The question text is cut to one line rather than wrapped.
    out << std::string(kTextIndent, ' ') << CutText(q.question->text, textWidth) << '\n';
    if (!choicesInRow) Say(out, ChoicesCell(q), kTextIndent, columns);
    WriteFlags(out, q, columns);
  }
}

}  // namespace

int LettersShown(const QuestionResult& q) {
  // This starts from the number of choices the question has.
  int shown = static_cast<int>(q.question->choices.size());
  for (int letter = 0; letter < kLetters; ++letter)
    if (q.choices[static_cast<std::size_t>(letter)] > 0) shown = std::max(shown, letter + 1);
  return shown;
}

void WriteItemsText(std::ostream& out, const ClassResults& results,
                    const std::vector<SectionAnalysis>& sections, Attempts attempts,
                    std::optional<std::size_t> columns) {
  // The separator is empty before the first section and a newline before each later one, so
  // sections are divided by a blank line.
  const char* between = "";
  for (const SectionAnalysis& a : sections) {
    const Section& section = results.sections[a.section];
    out << between;
    between = "\n";
    Say(out, section.testTitle + " \u2014 " + section.sectionTitle + " (" + section.key + ")", 0, columns);
    Say(out,
        Plural(a.scoredTests, "test", "tests") + " (" + Which(attempts) + "); mean " +
            OrDash(Percent(a.meanScore)) + " % as saved",
        kMargin, columns);
    Say(out,
        Plural(a.tests, "test", "tests") + " analysed: followed mean " + OrDash(Percent(a.followedMean)) +
            " % (over the questions followed to today's), median " + OrDash(Percent(a.median)) + " %, sd " +
            OrDash(Percent(a.sd)) + ", KR-20 " + OrDash(Coefficient(a.kr20)) + ", SEM " +
            OrDash(Percent(a.sem)),
        kMargin, columns);
    if (a.leftOut > 0)
      Say(out, Plural(a.leftOut, "test", "tests") + " left out: taken on another version of the section.",
          kMargin, columns);
    if (a.withoutVersion > 0)
      Say(out,
          Plural(a.withoutVersion, "test", "tests") +
              " counted though saved without the section's version (before it was recorded).",
          kMargin, columns);
    if (a.unreadable > 0)
      Say(out, Plural(a.unreadable, "test", "tests") + " left out: damaged answer codes.", kMargin, columns);
    // TooFewToJudge gives a count only when there are too few tests to flag questions. The hint to
    // try all attempts is left out when all attempts are already in use.
    if (const std::optional<int> most = TooFewToJudge(a))
      Say(out,
          "flags need at least " + std::to_string(kMinAttemptsToJudge) + " tests; " + std::to_string(*most) +
              " here" + (attempts == Attempts::kAll ? "" : "; try --attempts all"),
          kMargin, columns);
    // The summary lines are still written for a section with no analysed tests, but no table
    // follows.
    if (a.tests == 0) continue;
    WriteQuestionsTable(out, a, columns);
  }
}

void WriteItemsCsv(std::ostream& out, const ClassResults& results,
                   const std::vector<SectionAnalysis>& sections) {
  // The header lists every letter up to kLetters. Each row below writes the whole choices array,
  // so the columns line up, and lines end in CRLF.
  out << "Test,Section,Section key,Scored tests,Mean,Tests,Followed mean,Median,SD,KR-20,SEM,Left out,"
         "Position,Question key,Question,"
         "Answer,Attempts,Correct,Facility,Discrimination,Upper-lower";
  for (int letter = 0; letter < kLetters; ++letter) out << ',' << Letter(letter);
  out << ",Skipped,Flags,Facility today,From earlier versions\r\n";
  for (const SectionAnalysis& a : sections) {
    const Section& section = results.sections[a.section];
    // The section's fields are built once and repeated at the start of every question row, so each
    // row stands alone. A section without questions writes no row.
    const std::string head = CsvField(section.testTitle) + ',' + CsvField(section.sectionTitle) + ',' +
                             CsvField(section.key) + ',' + std::to_string(a.scoredTests) + ',' +
                             Percent(a.meanScore) + ',' + std::to_string(a.tests) + ',' +
                             Percent(a.followedMean) + ',' + Percent(a.median) + ',' + Percent(a.sd) + ',' +
                             Coefficient(a.kr20) + ',' + Percent(a.sem) + ',' + std::to_string(a.leftOut);
    for (const QuestionResult& q : a.questions) {
      out << head << ',' << q.question->position << ',' << CsvField(q.question->key) << ','
          << CsvField(q.question->text) << ',' << q.question->answer << ',' << q.attempts << ',' << q.correct
          << ',' << Percent(q.facility) << ',' << Percent(q.discrimination) << ',' << Percent(q.upperLower);
      for (int count : q.choices) out << ',' << count;
      out << ',' << q.skipped << ',' << CsvField(FlagNames(q)) << ',' << Percent(q.facilityToday) << ','
          << q.fromEarlierVersions << "\r\n";
    }
  }
}

void WriteItemsJson(std::ostream& out, const ClassResults& results,
                    const std::vector<SectionAnalysis>& sections) {
  out << "{\"sections\": [";
  const char* sectionSeparator = "\n";
  for (const SectionAnalysis& a : sections) {
    const Section& section = results.sections[a.section];
    // Each section object starts on its own line. The separator becomes ",\n" after the first
    // section, so no comma comes before it.
    out << sectionSeparator << "  {\"key\": " << JsonString(section.key)
        << ", \"test\": " << JsonString(section.testTitle)
        << ", \"title\": " << JsonString(section.sectionTitle) << ", \"scored_tests\": " << a.scoredTests
        << ", \"mean\": " << OrNull(Percent(a.meanScore)) << ", \"tests\": " << a.tests
        << ", \"followed_mean\": " << OrNull(Percent(a.followedMean))
        << ", \"median\": " << OrNull(Percent(a.median)) << ", \"sd\": " << OrNull(Percent(a.sd))
        << ", \"kr20\": " << OrNull(Coefficient(a.kr20)) << ", \"sem\": " << OrNull(Percent(a.sem))
        << ", \"left_out\": " << a.leftOut << ", \"without_version\": " << a.withoutVersion
        << ", \"unreadable\": " << a.unreadable << ", \"questions\": [";
    sectionSeparator = ",\n";
    const char* questionSeparator = "\n";
    for (const QuestionResult& q : a.questions) {
      out << questionSeparator << "    {\"position\": " << q.question->position
          << ", \"key\": " << JsonString(q.question->key) << ", \"text\": " << JsonString(q.question->text)
          << ", \"answer\": \"" << q.question->answer << "\", \"attempts\": " << q.attempts
          << ", \"correct\": " << q.correct << ", \"facility\": " << OrNull(Percent(q.facility))
          << ", \"discrimination\": " << OrNull(Percent(q.discrimination))
          << ", \"upper_lower\": " << OrNull(Percent(q.upperLower))
          << ", \"choices\": " << JsonLetters(q.choices, LettersShown(q)) << ", \"skipped\": " << q.skipped
          << ", \"upper_choices\": " << JsonLetters(q.upperChoices, LettersShown(q)) << ", \"flags\": [";
      const char* flagSeparator = "";
      for (const Flag& flag : q.flags) {
        out << flagSeparator << JsonString(FlagName(flag.kind));
        flagSeparator = ", ";
      }
      out << "], \"correct_today\": " << q.correctToday
          << ", \"facility_today\": " << OrNull(Percent(q.facilityToday))
          << ", \"from_earlier_versions\": " << q.fromEarlierVersions
          << ", \"key_changed_answers\": " << q.keyChanged << ", \"choice_gone_answers\": " << q.choiceGone
          << "}";
      questionSeparator = ",\n";
    }
    // A newline comes before the closing bracket only when there were questions, so an empty list
    // is written as "[]".
    out << (a.questions.empty() ? "" : "\n  ") << "]}";
  }
  // For the same reason, no sections give {"sections": []}.
  out << (sections.empty() ? "" : "\n") << "]}\n";
}

}  // namespace qeb::results_export

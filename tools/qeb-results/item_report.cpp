/*
 * Writes the per-section question analysis in three forms: an aligned text table, CSV with one row
 * per question, and JSON. Each writer walks the SectionAnalysis list in the order given and looks
 * up the titles through a.section in results.sections. Missing statistics are formatted as empty
 * strings. The text form then shows them as "-", JSON as null, and CSV leaves them empty.
 * LettersShown decides how many answer letters the text and JSON forms show. CSV always writes all
 * kLetters counts so that its columns stay fixed.
 */
#include "item_report.h"

#include <string>

#include "number_text.h"
#include "text_escape.h"
#include "text_table.h"

namespace qeb::results_export {

namespace {

// An empty optional gives an empty string, which each caller maps to its own missing marker;
// Coefficient is the same with 3 passed to Decimal instead of 1.
std::string Percent(std::optional<double> value) {
  return value ? Decimal(*value, 1) : "";
}

std::string Coefficient(std::optional<double> value) {
  return value ? Decimal(*value, 3) : "";
}

std::string OrDash(const std::string& text) {
  return text.empty() ? "-" : text;
}

std::string OrNull(const std::string& number) {
  return number.empty() ? "null" : number;
}

// Only exactly 1 takes the singular: 0 gives "0 tests", 1 gives "1 test".
std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The return after the switch covers a value outside the three named ones.
const char* Which(Attempts attempts) {
  switch (attempts) {
    case Attempts::kFirst: return "each student's first test of the section";
    case Attempts::kLast: return "each student's last test of the section";
    case Attempts::kAll: return "every test of the section";
  }
  return "";
}

// Index 0 gives "A" and 3 gives "D"; callers keep the index below kLetters.
std::string Letter(int index) {
  return std::string(1, static_cast<char>('A' + index));
}

// "[A=10] B=1 C=1 D=0": the key in brackets.
std::string ChoicesCell(const QuestionResult& q) {
  // Each letter's count goes in brackets when 'A' plus the letter equals the stored answer. A
  // skipped count is appended only when above zero, e.g. "[A=10] B=1 skipped=2".
  std::string cell;
  for (int letter = 0; letter < LettersShown(q); ++letter) {
    const std::string count =
        Letter(letter) + "=" + std::to_string(q.choices[static_cast<std::size_t>(letter)]);
    if (!cell.empty()) cell += ' ';
    cell += 'A' + letter == q.question->answer ? "[" + count + "]" : count;
  }
  if (q.skipped > 0) cell += " skipped=" + std::to_string(q.skipped);
  return cell;
}

// Flag names are joined by "; ", with no separator before the first.
std::string FlagNames(const QuestionResult& q) {
  std::string names;
  for (const Flag& flag : q.flags) names += (names.empty() ? "" : "; ") + std::string(FlagName(flag.kind));
  return names;
}

// Only the first shown letters are written, e.g. shown 2 with counts 3 and 1 gives {"A": 3, "B":
// 1}.
std::string JsonLetters(const std::array<int, kLetters>& counts, int shown) {
  std::string json = "{";
  for (int letter = 0; letter < shown; ++letter)
    json += (letter > 0 ? ", \"" : "\"") + Letter(letter) +
            "\": " + std::to_string(counts[static_cast<std::size_t>(letter)]);
  return json + "}";
}

}  // namespace

// The question's own choice count, raised to one past the highest letter anyone picked. A 4-choice
// question with an answer on F (index 5) therefore shows 6 letters, so answers to choices no
// longer present still appear. Unpicked choices still show with 0.
int LettersShown(const QuestionResult& q) {
  int shown = static_cast<int>(q.question->choices.size());
  for (int letter = 0; letter < kLetters; ++letter)
    if (q.choices[static_cast<std::size_t>(letter)] > 0) shown = std::max(shown, letter + 1);
  return shown;
}

void WriteItemsText(std::ostream& out, const ClassResults& results,
                    const std::vector<SectionAnalysis>& sections, Attempts attempts) {
  // Empty before the first section and a newline afterwards, so sections are separated by one
  // blank line.
  const char* between = "";
  for (const SectionAnalysis& a : sections) {
    const Section& section = results.sections[a.section];
    // The em dash is written as UTF-8, matching the tool's UTF-8 output.
    out << between << section.testTitle << " \u2014 " << section.sectionTitle << " (" << section.key << ")\n";
    between = "\n";
    out << "  " << Plural(a.tests, "test", "tests") << " (" << Which(attempts) << "); mean "
        << OrDash(Percent(a.mean)) << " %, median " << OrDash(Percent(a.median)) << " %, sd "
        << OrDash(Percent(a.sd)) << ", KR-20 " << OrDash(Coefficient(a.kr20)) << ", SEM "
        << OrDash(Percent(a.sem)) << "\n";
    if (a.leftOut > 0)
      out << "  " << Plural(a.leftOut, "test", "tests")
          << " left out: taken on another version of the section.\n";
    if (a.withoutVersion > 0)
      out << "  " << Plural(a.withoutVersion, "test", "tests")
          << " counted though saved without the section's version (before it was recorded).\n";
    if (a.unreadable > 0)
      out << "  " << Plural(a.unreadable, "test", "tests") << " left out: damaged answer codes.\n";
    // A section with no counted tests keeps its summary lines but gets no table.
    if (a.tests == 0) continue;

    std::vector<std::vector<std::string>> rows = {{"#", "Key", "Answer", "Tried", "Right", "Facility",
                                                   "Discrim.", "Upper-lower", "Choices", "Question"}};
    for (const QuestionResult& q : a.questions)
      rows.push_back({std::to_string(q.question->position), q.question->key,
                      std::string(1, q.question->answer), std::to_string(q.attempts),
                      std::to_string(q.correct), OrDash(Percent(q.facility)),
                      OrDash(Percent(q.discrimination)), OrDash(Percent(q.upperLower)), ChoicesCell(q),
                      q.question->text});
    // One flag per column, set for the numeric columns; row 0 is the header, so lines[i + 1]
    // belongs to a.questions[i].
    const std::vector<std::string> lines =
        TableLines(rows, {true, false, false, true, true, true, true, true, false, false});
    out << "\n  " << lines[0] << '\n';
    for (std::size_t i = 0; i < a.questions.size(); ++i) {
      out << "  " << lines[i + 1] << '\n';
      // Each flag is printed on its own indented line under its question, with the numbers it
      // carries.
      for (const Flag& flag : a.questions[i].flags)
        out << "        ! " << FlagName(flag.kind) << ": " << flag.numbers << '\n';
    }
  }
}

void WriteItemsCsv(std::ostream& out, const ClassResults& results,
                   const std::vector<SectionAnalysis>& sections) {
  // The header lists all kLetters letter columns; each row writes every entry of q.choices, so
  // rows and header have the same width whatever LettersShown says.
  out << "Test,Section,Section key,Tests,Mean,Median,SD,KR-20,SEM,Left out,Position,Question key,Question,"
         "Answer,Attempts,Correct,Facility,Discrimination,Upper-lower";
  for (int letter = 0; letter < kLetters; ++letter) out << ',' << Letter(letter);
  // Rows end in CRLF, as CSV conventionally does.
  out << ",Skipped,Flags,Facility today,From earlier versions\r\n";
  for (const SectionAnalysis& a : sections) {
    const Section& section = results.sections[a.section];
    // The section columns are built once and repeated at the start of every question row, so a
    // section without questions writes no row at all.
    const std::string head = CsvField(section.testTitle) + ',' + CsvField(section.sectionTitle) + ',' +
                             CsvField(section.key) + ',' + std::to_string(a.tests) + ',' + Percent(a.mean) +
                             ',' + Percent(a.median) + ',' + Percent(a.sd) + ',' + Coefficient(a.kr20) + ',' +
                             Percent(a.sem) + ',' + std::to_string(a.leftOut);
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
  // Starts as a bare newline and becomes ",\n" after the first section, so commas go only between
  // elements.
  const char* sectionSeparator = "\n";
  for (const SectionAnalysis& a : sections) {
    const Section& section = results.sections[a.section];
    out << sectionSeparator << "  {\"key\": " << JsonString(section.key)
        << ", \"test\": " << JsonString(section.testTitle)
        << ", \"title\": " << JsonString(section.sectionTitle) << ", \"tests\": " << a.tests
        << ", \"mean\": " << OrNull(Percent(a.mean)) << ", \"median\": " << OrNull(Percent(a.median))
        << ", \"sd\": " << OrNull(Percent(a.sd)) << ", \"kr20\": " << OrNull(Coefficient(a.kr20))
        << ", \"sem\": " << OrNull(Percent(a.sem)) << ", \"left_out\": " << a.leftOut
        << ", \"without_version\": " << a.withoutVersion << ", \"unreadable\": " << a.unreadable
        << ", \"questions\": [";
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
    // An empty list closes as "[]"; otherwise the closing bracket goes on its own indented line.
    out << (a.questions.empty() ? "" : "\n  ") << "]}";
  }
  // The closing newline before "]}" is likewise written only when there was a section.
  out << (sections.empty() ? "" : "\n") << "]}\n";
}

}  // namespace qeb::results_export

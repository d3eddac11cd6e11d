/*
 * Builds the HTML pieces of the class report: short text helpers for counts, names and anchors,
 * and the Questions part of an analysed section. QuestionsPart writes a paragraph of the section's
 * figures and, once any test was analysed, a table with a row per question whose cells come from
 * QuestionCell, FacilityBar, FigureText, ChoicesBar and FlagsCell. Text from the data passes
 * through HtmlText before it enters the page, while the SVG bars are built only from numbers and
 * fixed colours.
 */
#include "report_parts.h"

#include <algorithm>

#include "answer_follow.h"
#include "item_report.h"
#include "number_text.h"
#include "platform/cp437.h"
#include "text_escape.h"
#include "text_table.h"

namespace qeb::results_export {

namespace {

// The bar sizes are SVG user units, and the summary line of a question keeps kSummaryCharacters of
// its text as CutText cuts it.
constexpr int kFacilityWidth = 100;
constexpr int kChoicesWidth = 160;
constexpr int kBarHeight = 12;
constexpr std::size_t kSummaryCharacters = 60;

std::string Number(double n) {
  return Decimal(n, 1);
}

std::string Letter(char letter) {
  return std::string(1, letter);
}

std::string FacilityBar(std::optional<double> facility) {
  if (!DecimalOf(facility, 1)) return "\u2013";
  // Clamping to 0–100 keeps a stray figure from overrunning the grey track: a facility of 75 fills
  // 75 of the 100 units, one of 130 fills 100.
  const double width = kFacilityWidth * std::clamp(*facility, 0.0, 100.0) / 100;
  return "<svg class=\"bar\" width=\"" + std::to_string(kFacilityWidth) + "\" height=\"" +
         std::to_string(kBarHeight) + "\" role=\"img\" aria-label=\"" + Number(*facility) +
         " % right\"><rect width=\"" + std::to_string(kFacilityWidth) + "\" height=\"" +
         std::to_string(kBarHeight) + "\" fill=\"#eee\"/><rect width=\"" + Number(width) + "\" height=\"" +
         std::to_string(kBarHeight) + "\" fill=\"" + kFacilityColour + "\"/></svg> " + Number(*facility) +
         " %";
}

// The choices as one bar, a segment per letter as wide as its share; the
// key's segment in its own colour.
std::string ChoicesBar(const QuestionResult& q) {
  // Skipped attempts chose no letter, so the segments share out only the chosen ones: 20 attempts
  // with 4 skipped leave 16, and a letter chosen 4 times gets 160 × 4 / 16 = 40 units.
  const int chosen = q.attempts - q.skipped;
  const int shown = LettersShown(q);
  std::string counts;
  for (int letter = 0; letter < shown; ++letter) {
    const char name = static_cast<char>('A' + letter);
    const int n = q.choices[static_cast<std::size_t>(letter)];
    counts += (letter > 0 ? ", " : "") + Letter(name) + " " + std::to_string(n) +
              (name == q.question->answer ? " \u2713" : "");
  }
  if (q.skipped > 0) counts += ", skipped " + std::to_string(q.skipped);
  // With nothing chosen there is no share to draw and the width below would divide by zero, so
  // only the counts are given.
  if (chosen <= 0) return "<small>" + counts + "</small>";
  std::string svg = "<svg class=\"bar\" width=\"" + std::to_string(kChoicesWidth) + "\" height=\"" +
                    std::to_string(kBarHeight + 2) + "\" role=\"img\" aria-label=\"choices: " + counts +
                    "\">";
  double x = 0;
  int distractor = 0;
  for (int letter = 0; letter < shown; ++letter) {
    const int n = q.choices[static_cast<std::size_t>(letter)];
    // A letter nobody chose draws no segment, moves x not at all and takes no distractor colour,
    // though the counts still list it.
    if (n == 0) continue;
    const char name = static_cast<char>('A' + letter);
    const bool key = name == q.question->answer;
    const double width = static_cast<double>(kChoicesWidth) * n / chosen;
    // The counter moves only for drawn wrong letters, so successive distractor segments alternate
    // between the two greys whatever lies between them.
    const char* colour = key ? kKeyColour : (distractor++ % 2 == 0 ? kDistractorColour : kDistractorColour2);
    svg += "<g><title>" + Letter(name) + ": " + std::to_string(n) + (key ? " (the key)" : "") +
           "</title><rect x=\"" + Number(x) + "\" y=\"1\" width=\"" + Number(width) + "\" height=\"" +
           std::to_string(kBarHeight) + "\" fill=\"" + colour + "\"" +
           (key ? " stroke=\"#0b5345\" stroke-width=\"1\"" : "") + "/>";
    // The letter goes inside only when its segment is at least 12 units wide: with 16 chosen, a
    // letter chosen twice gets 20 and is labelled, one chosen once gets 10 and is not, though its
    // title still names it.
    if (width >= 12)
      svg += "<text x=\"" + Number(x + width / 2) + "\" y=\"" + std::to_string(kBarHeight - 1) +
             "\" class=\"letter\">" + Letter(name) + "</text>";
    svg += "</g>";
    // Each segment starts where the last ended, so they fill the width when the shown letters hold
    // every choice.
    x += width;
  }
  return svg + "</svg><br><small>" + counts + "</small>";
}

// The summary shows the key and the cut text; opening it shows every text line and the choices,
// the choice at index c being letter 'A' + c and marked right when that letter is the answer.
std::string QuestionCell(const CourseQuestion& question) {
  std::string html = "<details><summary><span class=\"key\">" + HtmlText(question.key) + "</span> " +
                     HtmlText(CutText(question.text, kSummaryCharacters)) + "</summary>\n";
  for (const std::string& line : question.textLines) html += "<p>" + HtmlText(line) + "</p>\n";
  html += "<ol type=\"A\">";
  for (std::size_t c = 0; c < question.choices.size(); ++c) {
    const bool key = static_cast<char>('A' + c) == question.answer;
    html += std::string(key ? "<li class=\"right\">" : "<li>") + HtmlText(question.choices[c]) +
            (key ? " \u2713" : "") + "</li>";
  }
  return html + "</ol></details>";
}

// A line per flag with its kind's name and numbers; an unflagged question gives an empty cell.
std::string FlagsCell(const QuestionResult& q) {
  std::string html;
  for (const Flag& flag : q.flags)
    html += "<div><span class=\"flag\">" + std::string(FlagName(flag.kind)) + "</span> <small>" +
            HtmlText(flag.numbers) + "</small></div>";
  return html;
}

// A figure with its unit, or a dash where there is none.
std::string FigureText(std::optional<double> value, int decimals, const char* unit) {
  const std::optional<std::string> figure = DecimalOf(value, decimals);
  return figure ? *figure + unit : "\u2013";
}

std::string Figure(const char* name, std::optional<double> value, int decimals, const char* unit) {
  return std::string(name) + " " + FigureText(value, decimals, unit);
}

}  // namespace

// Only exactly 1 takes the singular: 0 gives "0 tests".
std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string PercentText(std::optional<int> percentage) {
  return percentage ? std::to_string(*percentage) + "%" : "\u2013";
}

// A section whose key the disk no longer has has no titles, so its key names it.
std::string SectionName(const Section& section) {
  if (!section.onDisk) return "Section " + section.key + " (no longer on the data disk)";
  return section.testTitle + " \u2014 " + section.sectionTitle;
}

// Without a first name the last name stands alone, with no trailing comma.
std::string StudentName(const StudentResults& student) {
  if (student.firstName.empty()) return student.lastName;
  return student.lastName + ", " + student.firstName;
}

// The index counts from 0 and the anchor from 1: student 0 gets "student-1".
std::string StudentAnchor(std::size_t student) {
  return "student-" + std::to_string(student + 1);
}

std::string QuestionsPart(const SectionAnalysis& a, Attempts attempts) {
  std::string html = "<h4>Questions</h4>\n";
  const char* which = attempts == Attempts::kFirst  ? "each student's first test of the section"
                      : attempts == Attempts::kLast ? "each student's last test of the section"
                                                    : "every test of the section";
  html += "<p class=\"muted\">" + Plural(static_cast<std::size_t>(a.scoredTests), "test", "tests") + " (" +
          which + "): " + Figure("mean score", a.meanScore, 1, " %") + "; " +
          Plural(static_cast<std::size_t>(a.tests), "test", "tests") +
          " analysed: " + Figure("followed mean", a.followedMean, 1, " %") +
          " (over the questions followed to today's), " + Figure("median", a.median, 1, " %") + ", " +
          Figure("standard deviation", a.sd, 1, "") + ", " + Figure("KR-20", a.kr20, 2, "") + ", " +
          Figure("standard error of measurement", a.sem, 1, "") + ".";
  // Each count of tests left out or counted with a caveat is told only when above zero.
  if (a.leftOut > 0)
    html += ' ' + Plural(static_cast<std::size_t>(a.leftOut), "test", "tests") +
            " left out: taken on another version of the section.";
  if (a.withoutVersion > 0)
    html += ' ' + Plural(static_cast<std::size_t>(a.withoutVersion), "test", "tests") +
            " counted though saved without the section's version.";
  if (a.unreadable > 0)
    html += ' ' + Plural(static_cast<std::size_t>(a.unreadable), "test", "tests") +
            " left out: damaged answer codes.";
  // When TooFewToJudge gives a number, flags are held back for too few tests; outside --attempts
  // all the note points to the report that counts every test, which may have enough.
  if (const std::optional<int> most = TooFewToJudge(a))
    html += " Flags need at least " + std::to_string(kMinAttemptsToJudge) + " tests; " +
            std::to_string(*most) + " here" +
            (attempts == Attempts::kAll ? "." : " (the report with --attempts all counts every test).");
  html += "</p>\n";
  // With no test analysed there is nothing to tabulate, so the part ends with its paragraph.
  if (a.tests == 0) return html;
  html +=
      "<table class=\"items\">\n<tr><th>#</th><th>Question</th><th>Right</th><th>Discrimination</th>"
      "<th>Choices</th><th>Flags</th></tr>\n";
  for (const QuestionResult& q : a.questions) {
    // A row with any flag gets the flagged class; the Right cell pairs the facility bar with
    // correct of attempts, and the Discrimination cell its figure with upper − lower.
    html += std::string(q.flags.empty() ? "<tr>" : "<tr class=\"flagged\">") + "<td>" +
            std::to_string(q.question->position) + "</td><td>" + QuestionCell(*q.question) + "</td><td>" +
            FacilityBar(q.facility) + "<br><small>" + std::to_string(q.correct) + " of " +
            std::to_string(q.attempts) + "</small></td><td>" + FigureText(q.discrimination, 1, " %") +
            "<br><small>upper \u2212 lower " + FigureText(q.upperLower, 1, "") + "</small></td><td>" +
            ChoicesBar(q) + "</td><td>" + FlagsCell(q) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

}  // namespace qeb::results_export

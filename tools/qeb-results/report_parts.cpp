/*
 * Builds the HTML fragments of the class report: a per-section question table (QuestionsPart) and
 * a per-student section (StudentPart), with small inline SVG bars and a time chart. The helpers in
 * the unnamed namespace each build one cell or one figure. Text taken from the data passes through
 * HtmlText, and numbers mostly through Decimal. Plural, PercentText, SectionName, StudentName and
 * StudentAnchor are also used outside this file, and StudentAnchor must give the same id wherever
 * a student is linked to.
 */
#include "report_parts.h"

#include <algorithm>
#include <map>

#include "answer_follow.h"
#include "item_report.h"
#include "local_time.h"
#include "number_text.h"
#include "platform/cp437.h"
#include "text_escape.h"
#include "text_table.h"

namespace qeb::results_export {

namespace {

// Pixel sizes of the SVGs. The chart's plot area is the chart less its four margins: 640 − 48 − 20
// = 572 wide and 170 − 12 − 30 = 128 high.
constexpr int kFacilityWidth = 100;
constexpr int kChoicesWidth = 160;
constexpr int kBarHeight = 12;
// Characters, not bytes, that Cut keeps of a question or choice text in summaries and lists.
constexpr std::size_t kSummaryCharacters = 60;
constexpr int kChartWidth = 640;
constexpr int kChartHeight = 170;
constexpr int kChartLeft = 48;  // room for "100%" at its left
constexpr int kChartRight = 20;
constexpr int kChartTop = 12;
constexpr int kChartBottom = 30;

// One decimal, for SVG coordinates as well as percentages, so coordinates never carry a locale's
// comma.
std::string Number(double n) {
  return Decimal(n, 1);
}

std::string Letter(char letter) {
  return std::string(1, letter);
}

// When TextWidth says the text fits, it is returned whole. Otherwise the loop steps over
// `characters` UTF-8 characters and keeps that many, then adds an ellipsis. A 70-character text
// cut to 60 becomes its first 60 characters plus "…".
std::string Cut(const std::string& text, std::size_t characters) {
  if (TextWidth(text) <= characters) return text;
  std::string cut;
  std::size_t pos = 0;
  for (std::size_t n = 0; n < characters && pos < text.size(); ++n) {
    const std::size_t from = pos;
    // A byte that does not decode counts as one character and is stepped over by hand, so pos
    // always advances and the loop ends.
    if (!platform::DecodeUtf8(text, pos)) pos = from + 1;
  }
  return text.substr(0, pos) + "\u2026";
}

// A missing facility is shown as an en dash. The drawn width is clamped to 0–100 % while the label
// keeps the value itself. For example, 87.5 gives an 87.5 px rect in the 100 px bar and the label
// "87.5 %".
std::string FacilityBar(std::optional<double> facility) {
  if (!facility) return "\u2013";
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
  // Widths are shares of the answers that chose a letter, so skipped answers take no room. With 20
  // attempts, 4 skipped and B chosen 8 times, B is 160 × 8 / 16 = 80 px wide.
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
  // With no letter chosen, only the counts are shown, which also avoids dividing by zero below.
  if (chosen <= 0) return "<small>" + counts + "</small>";
  std::string svg = "<svg class=\"bar\" width=\"" + std::to_string(kChoicesWidth) + "\" height=\"" +
                    std::to_string(kBarHeight + 2) + "\" role=\"img\" aria-label=\"choices: " + counts +
                    "\">";
  double x = 0;
  int distractor = 0;
  for (int letter = 0; letter < shown; ++letter) {
    const int n = q.choices[static_cast<std::size_t>(letter)];
    // A letter nobody chose gets no segment, though it is still listed in the counts.
    if (n == 0) continue;
    const char name = static_cast<char>('A' + letter);
    const bool key = name == q.question->answer;
    const double width = static_cast<double>(kChoicesWidth) * n / chosen;
    // Distractors alternate between two colours in the order they are drawn, so two wrong segments
    // side by side stay apart. The key always has its own colour and an outline.
    const char* colour = key ? kKeyColour : (distractor++ % 2 == 0 ? kDistractorColour : kDistractorColour2);
    svg += "<g><title>" + Letter(name) + ": " + std::to_string(n) + (key ? " (the key)" : "") +
           "</title><rect x=\"" + Number(x) + "\" y=\"1\" width=\"" + Number(width) + "\" height=\"" +
           std::to_string(kBarHeight) + "\" fill=\"" + colour + "\"" +
           (key ? " stroke=\"#0b5345\" stroke-width=\"1\"" : "") + "/>";
    // A letter is printed only on a segment at least 12 px wide, where it fits.
    if (width >= 12)
      svg += "<text x=\"" + Number(x + width / 2) + "\" y=\"" + std::to_string(kBarHeight - 1) +
             "\" class=\"letter\">" + Letter(name) + "</text>";
    svg += "</g>";
    x += width;
  }
  return svg + "</svg><br><small>" + counts + "</small>";
}

// A collapsible cell. The summary shows the question's key and its text cut short, and opening it
// shows every text line and every choice, lettered A, B, … with the right one marked.
std::string QuestionCell(const CourseQuestion& question) {
  std::string html = "<details><summary><span class=\"key\">" + HtmlText(question.key) + "</span> " +
                     HtmlText(Cut(question.text, kSummaryCharacters)) + "</summary>\n";
  for (const std::string& line : question.textLines) html += "<p>" + HtmlText(line) + "</p>\n";
  html += "<ol type=\"A\">";
  for (std::size_t c = 0; c < question.choices.size(); ++c) {
    // Choice index c is letter 'A' + c, which is compared with the stored answer letter.
    const bool key = static_cast<char>('A' + c) == question.answer;
    html += std::string(key ? "<li class=\"right\">" : "<li>") + HtmlText(question.choices[c]) +
            (key ? " \u2713" : "") + "</li>";
  }
  return html + "</ol></details>";
}

// One line per flag; the cell stays empty for a question without flags.
std::string FlagsCell(const QuestionResult& q) {
  std::string html;
  for (const Flag& flag : q.flags)
    html += "<div><span class=\"flag\">" + std::string(FlagName(flag.kind)) + "</span> <small>" +
            HtmlText(flag.numbers) + "</small></div>";
  return html;
}

// For example, "mean 72.4 %". A missing value shows an en dash and no unit.
std::string Figure(const char* name, std::optional<double> value, int decimals, const char* unit) {
  return std::string(name) + " " + (value ? Decimal(*value, decimals) + unit : "\u2013");
}

// The letter a question's choice is named by, with its text when the
// question has it: "C (Rome)".
std::string Choice(const CourseQuestion& question, char letter) {
  // A letter past the question's choices, or below 'A' (which wraps to a huge index), is given as
  // the bare letter.
  const auto index = static_cast<std::size_t>(letter - 'A');
  if (index >= question.choices.size()) return Letter(letter);
  return Letter(letter) + " (" + HtmlText(Cut(question.choices[index], kSummaryCharacters)) + ")";
}

// The questions test missed as it was saved (the score beside it), named
// as the section holds them today, as list items; or why they cannot be
// named.
std::string MissedQuestions(const TestResult& test, const SectionQuestions& questions,
                            const Versions& versions) {
  // The three checks run in this order, and each returns its own muted note instead of a list.
  // Answer codes must be valid before FollowTest is called.
  if (!questions.fetched)
    return "<small class=\"muted\">Its questions cannot be named: the section is not on the data "
           "disk.</small>";
  if (std::any_of(test.codes.begin(), test.codes.end(),
                  [](char c) { return !IsAnswerCode(static_cast<unsigned char>(c)); }))
    return "<small class=\"muted\">Its answer codes are damaged.</small>";
  const FollowedTest followed = FollowTest(test, questions, versions);
  if (!followed.followable)
    return "<small class=\"muted\">Taken on another version of the section: none of its questions is in "
           "the section now.</small>";
  std::string items;
  int missed = 0, otherwiseToday = 0;
  for (const CourseQuestion& q : questions.questions) {
    // Positions are 1-based, and followed.answers is indexed by position minus one.
    const FollowedAnswer& a = followed.answers[static_cast<std::size_t>(q.position - 1)];
    // Unreadable questions, and questions this test holds no answer to, are passed over. An answer
    // whose choice has gone still counts.
    if (!q.readable || !(a.taken || a.choiceGone)) continue;
    // Counts taken answers whose score differs under today's key, in either direction, including
    // ones not listed as missed.
    if (a.taken && a.rightAsSaved != a.rightToday) ++otherwiseToday;
    // Only answers scored wrong when saved are listed.
    if (a.rightAsSaved) continue;
    ++missed;
    // Letter 0 stands for a skipped answer.
    const std::string answered = a.choiceGone    ? std::string("answered a choice no longer in the question")
                                 : a.letter == 0 ? std::string("skipped")
                                                 : "answered " + Choice(q, a.letter);
    items += "<li>" + std::to_string(q.position) + ". " + HtmlText(Cut(q.text, kSummaryCharacters)) +
             " \u2014 " + answered + "; right: " + Choice(q, q.answer) +
             (a.taken && a.rightToday ? " (scored wrong when saved, right by today's key)" : "") + "</li>\n";
  }
  // Wrong answers to questions since removed from the section are summed into one line. With 5
  // removed answers, 3 of them right, the line reads "2 questions no longer in the section" and
  // missed grows by 2.
  const int gone = followed.removedAnswers - followed.removedRight;
  if (gone > 0) {
    missed += gone;
    items += "<li>" + Plural(static_cast<std::size_t>(gone), "question", "questions") +
             " no longer in the section</li>\n";
  }
  const std::string today = otherwiseToday == 0 ? std::string()
                                                : "<div><span class=\"flag\">key changed</span> <small>" +
                                                      Plural(static_cast<std::size_t>(otherwiseToday),
                                                             "answer scores", "answers score") +
                                                      " otherwise by today's key</small></div>";
  // The key-changed note follows either result, even when nothing was missed.
  if (missed == 0) return "<small class=\"muted\">No question missed.</small>" + today;
  return "<details><summary>" +
         Plural(static_cast<std::size_t>(missed), "question missed", "questions missed") +
         "</summary><ul>\n" + items + "</ul></details>" + today;
}

// The student's percentages over time: a point per dated test, joined in
// the order of time.
std::string TimeChart(const ClassResults& results, const StudentResults& student) {
  struct Point {
    std::int64_t when;
    int percentage;
    std::string label;
  };
  std::vector<Point> points;
  for (const TestResult& test : student.tests) {
    const std::optional<int> percentage = Percentage(test.count);
    // Tests without details, without a percentage, or whose save time gives no local-minute text
    // get no point.
    if (!test.details || !percentage || LocalMinute(test.details->Saved).empty()) continue;
    points.push_back({test.details->Saved, *percentage,
                      LocalMinute(test.details->Saved) + " \u2014 " +
                          SectionName(results.sections[test.section]) + ": " + std::to_string(*percentage) +
                          "%"});
  }
  if (points.empty()) return "";
  // A stable sort keeps tests saved at the same moment in the student's own order.
  std::stable_sort(points.begin(), points.end(),
                   [](const Point& a, const Point& b) { return a.when < b.when; });
  const double first = static_cast<double>(points.front().when);
  const double span = static_cast<double>(points.back().when) - first;
  const int plotWidth = kChartWidth - kChartLeft - kChartRight;
  const int plotHeight = kChartHeight - kChartTop - kChartBottom;
  // Time maps linearly onto the plot's width. When first is 1000, last is 3000 and when is 2000, x
  // = 48 + 572 × 0.5 = 334. With a zero span (one point, or all at the same time) every point sits
  // in the middle.
  auto x = [&](std::int64_t when) {
    return kChartLeft + (span > 0 ? plotWidth * (static_cast<double>(when) - first) / span : plotWidth / 2.0);
  };
  // 100 % is at the top: 100 % gives y = 12, 50 % gives 76 and 0 % gives 140.
  auto y = [&](int percentage) { return kChartTop + plotHeight * (100 - percentage) / 100.0; };
  std::string svg = "<svg class=\"chart\" width=\"" + std::to_string(kChartWidth) + "\" height=\"" +
                    std::to_string(kChartHeight) +
                    "\" role=\"img\" aria-label=\"Percentage of each test over time\">\n";
  for (int level : {0, 50, 100}) {
    svg += "<line x1=\"" + std::to_string(kChartLeft) + "\" y1=\"" + Number(y(level)) + "\" x2=\"" +
           std::to_string(kChartWidth - kChartRight) + "\" y2=\"" + Number(y(level)) + "\" class=\"grid\"/>";
    svg += "<text x=\"" + std::to_string(kChartLeft - 6) + "\" y=\"" + Number(y(level) + 4) +
           "\" class=\"label\">" + std::to_string(level) + "%</text>\n";
  }
  std::string line;
  for (const Point& p : points)
    line += (line.empty() ? "" : " ") + Number(x(p.when)) + "," + Number(y(p.percentage));
  svg += "<polyline points=\"" + line + "\" fill=\"none\" stroke=\"" + kStudentLineColour +
         "\" stroke-width=\"2\"/>\n";
  for (const Point& p : points)
    svg += "<circle cx=\"" + Number(x(p.when)) + "\" cy=\"" + Number(y(p.percentage)) + "\" r=\"4\" fill=\"" +
           kStudentLineColour + "\"><title>" + HtmlText(p.label) + "</title></circle>\n";
  // The first day is always labelled under the left edge; the last day only when it differs in
  // time, so one point does not get two labels.
  const int bottom = kChartHeight - 8;
  svg += "<text x=\"" + std::to_string(kChartLeft) + "\" y=\"" + std::to_string(bottom) + "\">" +
         HtmlText(LocalDay(points.front().when)) + "</text>";
  if (span > 0)
    svg += "<text x=\"" + std::to_string(kChartWidth - kChartRight) + "\" y=\"" + std::to_string(bottom) +
           "\" class=\"label\">" + HtmlText(LocalDay(points.back().when)) + "</text>";
  return svg + "\n</svg>\n";
}

// The account most of the student's dated tests were saved from: a test
// saved from another one stands out.
std::string UsualAccount(const StudentResults& student) {
  // Counts only tests with details. The map walks accounts in key order and only a strictly larger
  // count replaces the pick, so a tie goes to the smallest account string. With no such tests the
  // result is empty.
  std::map<std::string, int> counts;
  for (const TestResult& test : student.tests)
    if (test.details) ++counts[test.details->Account];
  std::string usual;
  int most = 0;
  for (const auto& [account, n] : counts)
    if (n > most) {
      usual = account;
      most = n;
    }
  return usual;
}

}  // namespace

// "1 test", "0 tests", "3 tests": only exactly one takes the singular.
std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string PercentText(std::optional<int> percentage) {
  return percentage ? std::to_string(*percentage) + "%" : "\u2013";
}

// A section gone from the data disk can only be named by its key.
std::string SectionName(const Section& section) {
  if (!section.onDisk) return "Section " + section.key + " (no longer on the data disk)";
  return section.testTitle + " \u2014 " + section.sectionTitle;
}

// With no first name, the last name stands alone with no comma.
std::string StudentName(const StudentResults& student) {
  if (student.firstName.empty()) return student.lastName;
  return student.lastName + ", " + student.firstName;
}

// Ids are 1-based: index 0 gives "student-1".
std::string StudentAnchor(std::size_t student) {
  return "student-" + std::to_string(student + 1);
}

// A muted paragraph gives what was counted and the section's figures, then the notes on tests left
// out. The table follows only when at least one test was counted.
std::string QuestionsPart(const SectionAnalysis& a, Attempts attempts) {
  std::string html = "<h4>Questions</h4>\n";
  const char* which = attempts == Attempts::kFirst  ? "each student's first test of the section"
                      : attempts == Attempts::kLast ? "each student's last test of the section"
                                                    : "every test of the section";
  html += "<p class=\"muted\">" + Plural(static_cast<std::size_t>(a.tests), "test", "tests") + " counted (" +
          which + "): " + Figure("mean", a.mean, 1, " %") + ", " + Figure("median", a.median, 1, " %") +
          ", " + Figure("standard deviation", a.sd, 1, "") + ", " + Figure("KR-20", a.kr20, 2, "") + ", " +
          Figure("standard error of measurement", a.sem, 1, "") + ".";
  if (a.leftOut > 0)
    html += " " + Plural(static_cast<std::size_t>(a.leftOut), "test", "tests") +
            " left out: taken on another version of the section.";
  if (a.withoutVersion > 0)
    html += " " + Plural(static_cast<std::size_t>(a.withoutVersion), "test", "tests") +
            " counted though saved without the section's version.";
  if (a.unreadable > 0)
    html += " " + Plural(static_cast<std::size_t>(a.unreadable), "test", "tests") +
            " left out: damaged answer codes.";
  html += "</p>\n";
  if (a.tests == 0) return html;
  html +=
      "<table class=\"items\">\n<tr><th>#</th><th>Question</th><th>Right</th><th>Discrimination</th>"
      "<th>Choices</th><th>Flags</th></tr>\n";
  for (const QuestionResult& q : a.questions) {
    // Rows of flagged questions get their own class so they stand out.
    html += std::string(q.flags.empty() ? "<tr>" : "<tr class=\"flagged\">") + "<td>" +
            std::to_string(q.question->position) + "</td><td>" + QuestionCell(*q.question) + "</td><td>" +
            FacilityBar(q.facility) + "<br><small>" + std::to_string(q.correct) + " of " +
            std::to_string(q.attempts) + "</small></td><td>" +
            (q.discrimination ? Number(*q.discrimination) + " %" : "\u2013") +
            "<br><small>upper \u2212 lower " + (q.upperLower ? Number(*q.upperLower) : "\u2013") +
            "</small></td><td>" + ChoicesBar(q) + "</td><td>" + FlagsCell(q) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

// The student's heading and, unless they have no tests, the time chart and then one table row per
// saved test, each with its missed questions.
std::string StudentPart(const ClassResults& results, const ClassAnalysis& analysis, std::size_t index) {
  const StudentResults& student = results.students[index];
  std::string html =
      "<section id=\"" + StudentAnchor(index) + "\">\n<h3>" + HtmlText(StudentName(student)) + "</h3>\n";
  if (student.tests.empty()) return html + "<p class=\"muted\">No tests saved yet.</p>\n</section>\n";
  html += TimeChart(results, student);
  const std::string usual = UsualAccount(student);
  html +=
      "<table "
      "class=\"tests\">\n<tr><th>Saved</th><th>Section</th><th>Attempt</th><th>Score</th><th>Minutes</th>"
      "<th>Account</th><th>Questions missed</th></tr>\n";
  for (const TestResult& test : student.tests) {
    // Without details the date reads "date unknown", and minutes and account stay empty. Minutes
    // also stay empty when MinutesTaken gives none.
    std::string saved = "date unknown", minutes, account;
    if (test.details) {
      saved = LocalMinute(test.details->Saved);
      if (const std::optional<std::int64_t> m = MinutesTaken(test.details->Started, test.details->Saved))
        minutes = std::to_string(*m);
      account = HtmlText(HostText(test.details->Account));
      // An account other than the one UsualAccount picked is marked with an explanation on hover.
      if (test.details->Account != usual)
        account = "<span class=\"other\" title=\"not the account most of this student's tests came from\">" +
                  account + "</span>";
    }
    // A section beyond those analysed is given a default SectionQuestions, so MissedQuestions
    // still has something to read.
    const SectionQuestions none;
    const SectionQuestions& questions =
        test.section < analysis.questions.size() ? analysis.questions[test.section] : none;
    html += "<tr><td>" + HtmlText(saved) + "</td><td>" +
            HtmlText(SectionName(results.sections[test.section])) + "</td><td>" +
            std::to_string(test.attempt) + "</td><td>" + PercentText(Percentage(test.count)) + " (" +
            std::to_string(test.count.correct) + "/" + std::to_string(test.count.answered) + ")</td><td>" +
            minutes + "</td><td>" + account + "</td><td>" +
            MissedQuestions(test, questions, results.versions) + "</td></tr>\n";
  }
  return html + "</table>\n</section>\n";
}

}  // namespace qeb::results_export

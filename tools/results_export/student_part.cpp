#include "student_part.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "answer_follow.h"
#include "local_time.h"
#include "report_parts.h"
#include "text_escape.h"

namespace qeb::results_export {

namespace {

// The questions of a section listed as missed, the most missed first.
constexpr std::size_t kMissedListed = 10;
constexpr int kChartWidth = 640;
constexpr int kChartHeight = 150;
constexpr int kChartLeft = 48;  // room for "100%" at its left
constexpr int kChartRight = 20;
constexpr int kChartTop = 10;
constexpr int kChartBottom = 28;

// A question test missed as it was saved: its position in the section
// today, the letter of the choice taken as the question holds its choices
// today (0 for a skip), and whether today's key scores it right.
struct Miss {
  int position;
  char letter;
  bool rightToday;
  bool choiceGone;  // the choice taken is no longer among the question's
};

// What test missed, followed through the version it was taken on to the
// section as it is today.
struct Misses {
  std::vector<Miss> questions;
  int removed = 0;         // missed questions no longer in the section
  int otherwiseToday = 0;  // answers today's key scores otherwise than the saved score
};

const SectionQuestions& QuestionsOf(const ClassAnalysis& analysis, const TestResult& test) {
  static const SectionQuestions none;
  return test.section < analysis.questions.size() ? analysis.questions[test.section] : none;
}

// The questions test missed; none when they cannot be named (the section
// is gone, the answer codes are damaged, or none of the test's questions is
// in the section now).
std::optional<Misses> Missed(const TestResult& test, const SectionQuestions& questions,
                             const Versions& versions) {
  if (!questions.fetched || std::any_of(test.codes.begin(), test.codes.end(),
                                        [](char c) { return !IsAnswerCode(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  const FollowedTest followed = FollowTest(test, questions, versions);
  if (!followed.followable) return std::nullopt;
  Misses misses;
  for (const CourseQuestion& q : questions.questions) {
    const auto at = static_cast<std::size_t>(q.position - 1);
    if (at >= followed.answers.size()) continue;
    const FollowedAnswer& a = followed.answers[at];
    if (!q.readable || !(a.taken || a.choiceGone)) continue;
    if (a.taken && a.rightAsSaved != a.rightToday) ++misses.otherwiseToday;
    if (!a.rightAsSaved)
      misses.questions.push_back({q.position, a.letter, a.taken && a.rightToday, a.choiceGone});
  }
  misses.removed = followed.removedAnswers - followed.removedRight;
  return misses;
}

// "3 (B), 7 (skipped)"; or why the questions cannot be named.
std::string MissedCell(const TestResult& test, const SectionQuestions& questions, const Versions& versions) {
  const std::optional<Misses> missed = Missed(test, questions, versions);
  if (!missed) return "<small class=\"muted\">cannot be named</small>";
  std::string cell;
  for (const Miss& m : missed->questions)
    cell += (cell.empty() ? "" : ", ") + std::to_string(m.position) + " (" +
            (m.choiceGone    ? std::string("a choice since reworded")
             : m.letter == 0 ? std::string("skipped")
                             : std::string(1, m.letter)) +
            (m.rightToday ? ", scored wrong when saved, right by today's key" : "") + ")";
  if (missed->removed > 0)
    cell += (cell.empty() ? "" : ", ") +
            Plural(static_cast<std::size_t>(missed->removed), "question", "questions") +
            " no longer in the section";
  if (cell.empty()) cell = "none";
  if (missed->otherwiseToday > 0)
    cell += "<div><span class=\"flag\">key changed</span> <small>" +
            Plural(static_cast<std::size_t>(missed->otherwiseToday), "answer scores", "answers score") +
            " otherwise by today's key</small></div>";
  return cell;
}

// The student's percentages over time: a line through the dated tests in
// the order of time, with a dot on each of the tests listed (those from
// listedFrom on).
std::string TimeChart(const StudentResults& student, std::size_t listedFrom) {
  struct Point {
    std::int64_t when;
    int percentage;
    bool listed;
  };
  std::vector<Point> points;
  for (std::size_t i = 0; i < student.tests.size(); ++i) {
    const TestResult& test = student.tests[i];
    const std::optional<int> percentage = Percentage(test.count);
    if (test.details && percentage && !LocalMinute(test.details->Saved).empty())
      points.push_back({test.details->Saved, *percentage, i >= listedFrom});
  }
  if (points.empty()) return "";
  std::stable_sort(points.begin(), points.end(),
                   [](const Point& a, const Point& b) { return a.when < b.when; });
  const double first = static_cast<double>(points.front().when);
  const double span = static_cast<double>(points.back().when) - first;
  const int plotWidth = kChartWidth - kChartLeft - kChartRight;
  const int plotHeight = kChartHeight - kChartTop - kChartBottom;
  auto x = [&](std::int64_t when) {
    return std::to_string(std::lround(
        kChartLeft + (span > 0 ? plotWidth * (static_cast<double>(when) - first) / span : plotWidth / 2.0)));
  };
  auto y = [&](int percentage) {
    return std::to_string(kChartTop + plotHeight * (100 - std::clamp(percentage, 0, 100)) / 100);
  };
  std::string svg = "<svg class=\"chart\" width=\"" + std::to_string(kChartWidth) + "\" height=\"" +
                    std::to_string(kChartHeight) + "\" role=\"img\" aria-label=\"Percentage of " +
                    std::to_string(points.size()) + " tests over time, a dot on each test listed below\">";
  for (int level : {0, 50, 100})
    svg += "<path d=\"M" + std::to_string(kChartLeft) + "," + y(level) + "H" +
           std::to_string(kChartWidth - kChartRight) + "\" class=\"grid\"/><text x=\"" +
           std::to_string(kChartLeft - 6) + "\" y=\"" + y(level - 3) + "\" class=\"label\">" +
           std::to_string(level) + "%</text>";
  std::string line, dots;
  for (const Point& p : points) {
    const std::string at = x(p.when) + "," + y(p.percentage);
    if (!line.empty()) line += ' ';
    line += at;
    if (p.listed) dots += 'M' + at + "h0";
  }
  svg += "<polyline points=\"" + line + "\" class=\"line\"/><path d=\"" + dots + "\" class=\"dots\"/>";
  const std::string bottom = std::to_string(kChartHeight - 8);
  svg += "<text x=\"" + std::to_string(kChartLeft) + "\" y=\"" + bottom + "\">" +
         HtmlText(LocalDay(points.front().when)) + "</text>";
  if (span > 0)
    svg += "<text x=\"" + std::to_string(kChartWidth - kChartRight) + "\" y=\"" + bottom +
           "\" class=\"label\">" + HtmlText(LocalDay(points.back().when)) + "</text>";
  return svg + "</svg>\n";
}

// The account most of the student's dated tests were saved from: a test
// saved from another one stands out.
std::string UsualAccount(const StudentResults& student) {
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

// A row per section the student took, in the order of the course: the
// tests, the latest and best percentage, and each question missed with
// the number of tests that missed it, the most missed first.
std::string SectionsTable(const ClassResults& results, const ClassAnalysis& analysis,
                          const StudentResults& student) {
  struct Taken {
    int tests = 0;
    std::optional<int> latest, best;
    std::map<int, int> missed;  // by position: how many tests missed it
    int unnamed = 0;            // tests whose questions cannot be named
  };
  std::map<std::size_t, Taken> taken;
  for (const TestResult& test : student.tests) {
    Taken& t = taken[test.section];
    const std::optional<int> percentage = Percentage(test.count);
    ++t.tests;
    t.latest = percentage;
    if (percentage) t.best = std::max(t.best.value_or(*percentage), *percentage);
    const std::optional<Misses> missed = Missed(test, QuestionsOf(analysis, test), results.versions);
    if (!missed) ++t.unnamed;
    if (missed)
      for (const Miss& m : missed->questions) ++t.missed[m.position];
  }
  std::string html =
      "<table class=\"taken\"><tr><th>Section<th>Tests<th>Latest<th>Best<th>Questions missed (in how "
      "many tests)\n";
  for (const auto& [section, t] : taken) {
    std::vector<std::pair<int, int>> missed(t.missed.begin(), t.missed.end());
    std::stable_sort(missed.begin(), missed.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string cell;
    for (std::size_t i = 0; i < missed.size() && i < kMissedListed; ++i)
      cell += (cell.empty() ? "" : ", ") + std::to_string(missed[i].first) + " \u00d7" +
              std::to_string(missed[i].second);
    if (missed.size() > kMissedListed)
      cell += " and " + std::to_string(missed.size() - kMissedListed) + " more";
    if (cell.empty() && t.unnamed < t.tests) cell = "none";
    if (t.unnamed > 0)
      cell += std::string(cell.empty() ? "" : "; ") + "<small class=\"muted\">" +
              Plural(static_cast<std::size_t>(t.unnamed), "test", "tests") + " not counted</small>";
    html += "<tr><td>" + HtmlText(SectionName(results.sections[section])) + "<td>" + std::to_string(t.tests) +
            "<td>" + PercentText(t.latest) + "<td>" + PercentText(t.best) + "<td>" + cell + "\n";
  }
  return html + "</table>\n";
}

}  // namespace

std::string StudentPart(const ClassResults& results, const ClassAnalysis& analysis, std::size_t index) {
  const StudentResults& student = results.students[index];
  std::string html = "<section id=\"" + StudentAnchor(index) + "\" class=\"student\">\n<h3>" +
                     HtmlText(StudentName(student)) + "</h3>\n";
  if (student.tests.empty()) return html + "<p class=\"muted\">No tests saved yet.</p>\n</section>\n";
  const std::size_t listed = std::min(kTestsListed, student.tests.size());
  const std::size_t earlier = student.tests.size() - listed;
  html += TimeChart(student, earlier) + SectionsTable(results, analysis, student);
  html += "<p>" +
          (earlier == 0 ? std::string("Every test")
                        : "The last " + std::to_string(listed) + " tests (the " + std::to_string(earlier) +
                              " earlier ones are in the export)") +
          ", the latest first:</p>\n";
  const std::string usual = UsualAccount(student);
  html +=
      "<table "
      "class=\"tests\"><tr><th>Saved<th>Section<th>Attempt<th>Score<th>Minutes<th>Account<th>Questions "
      "missed (answer given)\n";
  for (std::size_t i = student.tests.size(); i-- > earlier;) {
    const TestResult& test = student.tests[i];
    std::string saved = "date unknown", minutes, account;
    if (test.details) {
      saved = LocalMinute(test.details->Saved);
      if (const std::optional<std::int64_t> m = MinutesTaken(test.details->Started, test.details->Saved))
        minutes = std::to_string(*m);
      account = HtmlText(HostText(test.details->Account));
      if (test.details->Account != usual) account = "<span class=\"other\">" + account + "</span>";
    }
    html += "<tr><td>" + HtmlText(saved) + "<td>" + HtmlText(SectionName(results.sections[test.section])) +
            "<td>" + std::to_string(test.attempt) + "<td>" + PercentText(Percentage(test.count)) + " (" +
            std::to_string(test.count.correct) + "/" + std::to_string(test.count.answered) + ")<td>" +
            minutes + "<td>" + account + "<td>" +
            MissedCell(test, QuestionsOf(analysis, test), results.versions) + "\n";
  }
  return html + "</table>\n</section>\n";
}

}  // namespace qeb::results_export

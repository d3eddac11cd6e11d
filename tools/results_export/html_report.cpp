/*
 * Renders the whole class report as one HTML string. HtmlReport computes the section summaries
 * once and passes them to each part in turn: the header with file fill and capped problems, the
 * weakest-first overview, one part per section and the latest-percentage table. A student part
 * then follows for each student with tests. Section parts pair each summary with its question
 * analysis by section index. Student rows and student parts both skip names without tests, so
 * every row's link finds its part. Colours come from the percentage bands shared by the overview
 * bars and the table cells.
 */
#include "html_report.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "bar_chart.h"
#include "number_text.h"
#include "report_parts.h"
#include "section_summary.h"
#include "student_part.h"
#include "text_escape.h"

namespace qeb::results_export {

namespace {

constexpr const char* kStyle = R"(
body { font-family: sans-serif; margin: 2em; color: #222; background: #fff; }
h1 { margin-bottom: 0.2em; }
h2 { border-bottom: 2px solid #ccc; padding-bottom: 0.2em; margin-top: 2em; }
.muted, .key { color: #666; }
.legend span { display: inline-block; width: 1em; height: 1em; vertical-align: middle; margin: 0 0.3em 0 1em; }
.chart text { font-size: 13px; fill: #222; }
.chart .label { text-anchor: end; }
.chart .grid { stroke: #ddd; stroke-width: 1; }
.full { color: #c0392b; }
.problems { background: #fdecea; border: 1px solid #c0392b; padding: 0.5em 1em; }
table { border-collapse: collapse; margin-bottom: 1em; }
th, td { text-align: left; padding: 0.2em 0.8em; border-bottom: 1px solid #eee; vertical-align: top; }
h4 { margin-bottom: 0.3em; }
.items summary, .tests summary { cursor: pointer; }
.items .right { font-weight: bold; }
.items .letter { font-size: 9px; fill: #fff; text-anchor: middle; }
.flagged { background: #fff8e6; }
.flag { background: #c0392b; color: #fff; border-radius: 3px; padding: 0 0.3em; white-space: nowrap; }
.other { color: #c0392b; font-weight: bold; }
.bar { vertical-align: middle; }
.chart .line { fill: none; stroke: #1f6fb2; stroke-width: 2; }
.chart .dots { stroke: #1f6fb2; stroke-width: 7; stroke-linecap: round; }
.latest th { font-size: 80%; }
.latest td { text-align: right; }
.latest td:first-child { text-align: left; white-space: nowrap; }
.latest .weak { background: #f5c6c0; }
.latest .middling { background: #f8e0b5; }
.latest .strong { background: #c3e6cf; }
.tests td:first-child { white-space: nowrap; }
section, .lazy { content-visibility: auto; contain-intrinsic-size: auto 600px; }
)";

// Above this many students a section's chart shows how the students'
// latest percentages spread, not a bar per student.
constexpr std::size_t kStudentsCharted = 40;
// What lies below the window is laid out only when scrolled to; until
// then each table takes the room its rows are thought to need.
constexpr std::size_t kTableRowPixels = 24;
// The problems the page lists; qeb-results names every one on stderr.
constexpr std::size_t kProblemsListed = 20;

// A missing value, NaN or infinity gives no number. Otherwise the value rounds half away from
// zero, so 49.5 becomes 50.
std::optional<int> Rounded(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return static_cast<int>(std::lround(*value));
}

// The band of a percentage: 0 below 50 %, 1 from 50 % to 74 %, 2 above;
// the overview's bars take its colour, the table of students its class.
std::size_t BandOf(int percentage) {
  // For example, 49 gives 0, 74 gives 1 and 75 gives 2. The bands therefore match the legend's
  // "below 50%", "50% to 74%" and "75% and above".
  return percentage < 50 ? 0 : percentage < 75 ? 1 : 2;
}

const char* BandColour(int percentage) {
  static constexpr std::array<const char*, 3> kColours = {kWeakColour, kMiddlingColour, kStrongColour};
  return kColours[BandOf(percentage)];
}

const char* BandClass(int percentage) {
  static constexpr std::array<const char*, 3> kClasses = {"weak", "middling", "strong"};
  return kClasses[BandOf(percentage)];
}

// Each entry is a colour square followed by its text. The colour is written into the style
// attribute unescaped.
std::string Legend(std::initializer_list<std::pair<const char*, const char*>> entries) {
  std::string html = "<p class=\"legend\">";
  for (const auto& [colour, text] : entries)
    html += "<span style=\"background:" + std::string(colour) + "\"></span>" + text;
  return html + "</p>\n";
}

}  // namespace

std::string Overview(const ClassResults& results, const std::vector<SectionSummary>& summaries) {
  // An average that is no finite number has no bar (and would not sort).
  std::vector<const SectionSummary*> tested;
  // Only sections with a finite average are kept. That makes every dereference in the sort
  // comparator valid.
  for (const SectionSummary& s : summaries)
    if (Rounded(s.averageLatest)) tested.push_back(&s);
  // The sort is ascending, so the lowest averages come first. A stable sort keeps sections with
  // equal averages in summary order.
  std::stable_sort(tested.begin(), tested.end(), [](const SectionSummary* a, const SectionSummary* b) {
    return *a->averageLatest < *b->averageLatest;
  });
  std::string html = "<h2>Sections at a glance</h2>\n";
  if (tested.empty()) return html + "<p>No tests have been saved yet.</p>\n";
  html +=
      "<p>Each bar is the class average of every student's latest percentage in the section; the "
      "sections the class finds hardest come first.</p>\n";
  html +=
      Legend({{kWeakColour, "below 50%"}, {kMiddlingColour, "50% to 74%"}, {kStrongColour, "75% and above"}});
  std::vector<ChartRow> rows;
  for (const SectionSummary* s : tested) {
    // The fallback to 0 is never taken, since the filter above kept only sections that round to a
    // number.
    const int average = Rounded(s->averageLatest).value_or(0);
    // Overview rows carry an empty link, so their labels are not anchors.
    rows.push_back({SectionName(results.sections[s->section]),
                    {{average, BandColour(average)}},
                    Plural(s->students.size(), "student", "students"),
                    ""});
  }
  return html + BarChartSvg(rows, "Class average of the latest percentage per section");
}

namespace {

// How the latest percentages of a section's many students spread: a bar
// per tenth of the scale, as long as the share of the students in it.
std::string Spread(const SectionSummary& summary) {
  std::array<std::size_t, 10> tenths{};
  std::size_t known = 0;
  for (const StudentInSection& s : summary.students) {
    if (!s.latest) continue;
    // Clamping and capping at 9 put 100 into the last tenth together with 90–99. So 100 goes to
    // tenth 9, and 37 goes to tenth 3.
    ++tenths[static_cast<std::size_t>(std::min(std::clamp(*s.latest, 0, 100) / 10, 9))];
    ++known;
  }
  // Without any known latest percentage there is nothing to chart. The section part then shows no
  // spread.
  if (known == 0) return "";
  std::vector<ChartRow> rows;
  // The loop counts down from 9 to 0, so the top tenth is the first row.
  for (std::size_t tenth = tenths.size(); tenth-- > 0;) {
    // Each share is rounded over the students with a known latest percentage. For example, 3 of 8
    // gives 37.5, which rounds to 38.
    const int share = static_cast<int>(std::lround(100.0 * static_cast<double>(tenths[tenth]) / known));
    const std::string from = std::to_string(tenth * 10),
                      to = std::to_string(tenth == 9 ? 100 : tenth * 10 + 9);
    rows.push_back({"latest " + from + "% to " + to + "%",
                    {{share, kLatestColour}},
                    Plural(tenths[tenth], "student", "students"),
                    ""});
  }
  return "<p>The share of the students whose latest percentage lies in each tenth; each student's own is in "
         "the table of students below.</p>\n" +
         BarChartSvg(rows, "Share of the students by their latest percentage");
}

std::string SectionPart(const ClassResults& results, const SectionSummary& summary,
                        const SectionAnalysis* analysis, Attempts attempts) {
  const Section& section = results.sections[summary.section];
  std::string html = "<section>\n<h3>" + HtmlText(SectionName(section)) + " <span class=\"key\">(" +
                     HtmlText(section.key) + ")</span></h3>\n";
  // A section without tests gets only its heading and a note, with no chart and no question
  // analysis.
  if (summary.tests == 0) return html + "<p class=\"muted\">No tests saved yet.</p>\n</section>\n";
  // A null analysis means the section was not analysed, so no questions part follows.
  const std::string questions = analysis != nullptr ? QuestionsPart(*analysis, attempts) : "";
  html += "<p>" + Plural(summary.students.size(), "student", "students") + ", " +
          Plural(static_cast<std::size_t>(summary.tests), "test", "tests") + "; mean score " +
          DecimalOf(summary.meanScore, 1).value_or("\u2013") + " %, best " +
          PercentText(summary.bestPercentage) + ".</p>\n";
  // Above 40 students the section shows the spread chart instead of one row per student.
  if (summary.students.size() > kStudentsCharted) return html + Spread(summary) + questions + "</section>\n";
  std::vector<ChartRow> rows;
  for (const StudentInSection& s : summary.students) {
    // Each student gets two bars, latest first and best second, matching the legend order. The
    // label links to the student's own part.
    rows.push_back({StudentName(results.students[s.student]),
                    {{s.latest, kLatestColour}, {s.best, kBestColour}},
                    Plural(static_cast<std::size_t>(s.tests), "test", "tests"),
                    '#' + StudentAnchor(s.student)});
  }
  return html + BarChartSvg(rows, "Latest and best percentage per student") + questions + "</section>\n";
}

// A name without saved tests (one whose tests were merged into another's)
// is left out of the report.
std::size_t StudentsWithTests(const ClassResults& results) {
  // This count sizes the latest table and appears in the report's header line.
  return static_cast<std::size_t>(std::count_if(results.students.begin(), results.students.end(),
                                                [](const StudentResults& s) { return !s.tests.empty(); }));
}

// Every student's latest percentage in each section taken, a row per
// student (leading to the student's part) and a column per section with
// saved tests, coloured as the overview's bars.
std::string LatestTable(const ClassResults& results, const std::vector<SectionSummary>& summaries) {
  std::vector<const SectionSummary*> tested;
  for (const SectionSummary& s : summaries)
    if (s.tests > 0) tested.push_back(&s);
  if (tested.empty()) return "";
  // latest[student][column]: the latest percentage, none where not taken or unknown.
  std::vector<std::vector<std::optional<int>>> latest(results.students.size(),
                                                      std::vector<std::optional<int>>(tested.size()));
  // The taken flags are kept apart from the percentages. A taken test with an unknown percentage
  // then shows a dash, while a section never taken stays blank.
  std::vector<std::vector<bool>> taken(results.students.size(), std::vector<bool>(tested.size(), false));
  for (std::size_t column = 0; column < tested.size(); ++column)
    for (const StudentInSection& s : tested[column]->students) {
      // Rows are indexed by student index, so students without tests keep rows of empty entries
      // that are skipped below.
      latest[s.student][column] = s.latest;
      taken[s.student][column] = true;
    }
  // The placeholder height is 24 pixels for each shown row plus the heading. With 30 students that
  // makes 24 * 31 = 744 px.
  std::string html =
      "<p>Every student's latest percentage in each section (a blank: not taken).</p>\n"
      "<div class=\"lazy\" style=\"contain-intrinsic-size: auto " +
      std::to_string(kTableRowPixels * (StudentsWithTests(results) + 1)) +
      "px\">\n<table class=\"latest\"><tr><th>Student";
  for (const SectionSummary* s : tested) html += "<th>" + HtmlText(SectionName(results.sections[s->section]));
  html += "\n";
  for (std::size_t student = 0; student < results.students.size(); ++student) {
    // This skip matches StudentsWithTests and the student parts, so every link here has a target.
    if (results.students[student].tests.empty()) continue;
    html += "<tr><td><a href=\"#" + StudentAnchor(student) + "\">" +
            HtmlText(StudentName(results.students[student])) + "</a>";
    for (std::size_t column = 0; column < tested.size(); ++column) {
      const std::optional<int> p = latest[student][column];
      if (!p) {
        html += taken[student][column] ? "<td>\u2013" : "<td>";
        continue;
      }
      // The class of a cell picks its band background from the style sheet. For example, 62 gets
      // "middling".
      html += "<td class=\"" + std::string(BandClass(*p)) + "\">" + std::to_string(*p) + "%";
    }
    html += "\n";
  }
  return html + "</table>\n</div>\n";
}

// How full the students' files are; a file from kFillWarningPercent on is
// marked, for the teacher to start a new term in time.
std::string FillPart(const std::vector<course::FileFill>& fills) {
  std::string html = "<p class=\"muted\">";
  for (std::size_t i = 0; i < fills.size(); ++i) {
    // A file whose percentage reaches the threshold is shown in bold red.
    const bool warn = fills[i].Percent() >= course::kFillWarningPercent;
    html += (i > 0 ? "; " : "") + std::string(warn ? "<strong class=\"full\">" : "") +
            HtmlText(course::FillLine(fills[i])) + (warn ? "</strong>" : "");
  }
  return html + ".</p>\n";
}

}  // namespace

std::string HtmlReport(const ClassResults& results, const ClassAnalysis& analysis, Attempts attempts,
                       const ReportHeading& heading) {
  // The summaries are computed once here and passed to the overview, each section part and the
  // latest table.
  const std::vector<SectionSummary> summaries = SummariseSections(results);
  std::size_t tests = 0;
  for (const StudentResults& student : results.students) tests += student.tests.size();

  // The Content-Security-Policy meta blocks every fetch and all scripts, and allows only inline
  // style. That is what lets the page stand alone.
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'unsafe-inline'\">\n"
      "<title>Class results: " +
      HtmlText(heading.course) + "</title>\n<style>" + std::string(kStyle) +
      "</style>\n</head>\n<body>\n<h1>Class results: " + HtmlText(heading.course) + "</h1>\n";
  html += "<p class=\"muted\">" + HtmlText(heading.where) + ", made " + HtmlText(heading.made) + "; " +
          Plural(StudentsWithTests(results), "student", "students") + ", " +
          Plural(tests, "saved test", "saved tests") + ".</p>\n";
  html += FillPart(results.fill);
  if (!results.problems.empty()) {
    html +=
        "<div class=\"problems\"><p>The data has problems; the results below leave out what could not be "
        "read:</p>\n<ul>\n";
    // At most 20 problems are listed on the page. With 27 problems, 20 are listed and the line
    // below reads "and 7 more".
    for (std::size_t i = 0; i < results.problems.size() && i < kProblemsListed; ++i)
      html += "<li>" + HtmlText(results.problems[i]) + "</li>\n";
    if (results.problems.size() > kProblemsListed)
      html += "<li>and " + std::to_string(results.problems.size() - kProblemsListed) +
              " more, which qeb-results names on standard error</li>\n";
    html += "</ul></div>\n";
  }
  html += Overview(results, summaries);
  html += "<h2>Sections</h2>\n";
  html += Legend({{kLatestColour, "latest test"}, {kBestColour, "best test"}});
  for (const SectionSummary& summary : summaries) {
    // The analysis is matched to the summary by section index, not by position, since only some
    // sections were analysed.
    const auto analysed =
        std::find_if(analysis.sections.begin(), analysis.sections.end(),
                     [&summary](const SectionAnalysis& a) { return a.section == summary.section; });
    html +=
        SectionPart(results, summary, analysed != analysis.sections.end() ? &*analysed : nullptr, attempts);
  }
  html += "<h2>Students</h2>\n" + LatestTable(results, summaries);
  html +=
      "<p>Each student's part lists the last " + std::to_string(kTestsListed) +
      " tests; every test is in the export (qeb-results DATADIR, or with --student NAME one student's, as "
      "CSV or with --format json). An account in <span class=\"other\">red</span> is not the one most "
      "of the student's tests came from.</p>\n";
  // Student parts are written in student-file order, and only for students with saved tests.
  for (std::size_t student = 0; student < results.students.size(); ++student)
    if (!results.students[student].tests.empty()) html += StudentPart(results, analysis, student);
  return html + "</body>\n</html>\n";
}

}  // namespace qeb::results_export

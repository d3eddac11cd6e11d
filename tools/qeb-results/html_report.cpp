/*
 * Builds the class report as one HTML page held in a string. HtmlReport works out the section
 * summaries once and then adds, in order: the page head with the inline style sheet, the heading
 * line, how full the files are, any damage found, the overview chart, one part per section and one
 * part per student. The overview and the section parts share those summaries. Each section part is
 * paired with the SectionAnalysis whose section index matches. Every piece of data text goes
 * through HtmlText; labels fixed in the code are added as they are.
 */
#include "html_report.h"

#include <algorithm>
#include <cmath>

#include "bar_chart.h"
#include "report_parts.h"
#include "section_summary.h"
#include "text_escape.h"

namespace qeb::results_export {

namespace {

// Inline style sheet pasted into the page's style element; the Content-Security-Policy in
// HtmlReport allows inline styles, so this sheet applies while any other source is refused. Class
// names here must match the markup, e.g. legend, full, problems, key and muted.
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
)";

// std::lround rounds halves away from zero, so an average of 74.5 becomes 75 and falls into the
// strong band.
std::optional<int> Rounded(std::optional<double> value) {
  if (!value) return std::nullopt;
  return static_cast<int>(std::lround(*value));
}

// The bands match the overview legend: 49 is weak, 50 to 74 middling, and 75 and above strong.
const char* BandColour(int percentage) {
  if (percentage < 50) return kWeakColour;
  if (percentage < 75) return kMiddlingColour;
  return kStrongColour;
}

// Each entry becomes a coloured swatch followed by its text; the text is not passed through
// HtmlText, so only literal labels belong here.
std::string Legend(std::initializer_list<std::pair<const char*, const char*>> entries) {
  std::string html = "<p class=\"legend\">";
  for (const auto& [colour, text] : entries)
    html += "<span style=\"background:" + std::string(colour) + "\"></span>" + text;
  return html + "</p>\n";
}

// Sections the class has tested, the weakest class average first.
std::string Overview(const ClassResults& results, const std::vector<SectionSummary>& summaries) {
  // Sections without averageLatest are left out of the chart; they still get their own part under
  // Sections.
  std::vector<const SectionSummary*> tested;
  for (const SectionSummary& s : summaries)
    if (s.averageLatest) tested.push_back(&s);
  // stable_sort keeps sections with equal averages in summary order.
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
    // Always has a value, because tested holds only sections with averageLatest.
    const int average = *Rounded(s->averageLatest);
    // One bar per section; the right-hand note counts students, and the last field is empty here,
    // whereas SectionPart fills it with a link to the student.
    rows.push_back({SectionName(results.sections[s->section]),
                    {{average, BandColour(average)}},
                    Plural(s->students.size(), "student", "students"),
                    ""});
  }
  return html + BarChartSvg(rows, "Class average of the latest percentage per section");
}

std::string SectionPart(const ClassResults& results, const SectionSummary& summary,
                        const SectionAnalysis* analysis, Attempts attempts) {
  const Section& section = results.sections[summary.section];
  std::string html = "<section>\n<h3>" + HtmlText(SectionName(section)) + " <span class=\"key\">(" +
                     HtmlText(section.key) + ")</span></h3>\n";
  // A section nobody has tested gets only its heading and a short note, with no chart or question
  // analysis.
  if (summary.tests == 0) return html + "<p class=\"muted\">No tests saved yet.</p>\n</section>\n";
  // analysis is null when ClassAnalysis has no entry for this section; the question part is then
  // empty and is appended after the chart.
  const std::string questions = analysis != nullptr ? QuestionsPart(*analysis, attempts) : "";
  html += "<p>" + Plural(summary.students.size(), "student", "students") + ", " +
          Plural(static_cast<std::size_t>(summary.tests), "test", "tests") + "; average " +
          PercentText(Rounded(summary.averagePercentage)) + ", best " + PercentText(summary.bestPercentage) +
          ".</p>\n";
  std::vector<ChartRow> rows;
  for (const StudentInSection& s : summary.students) {
    // Two bars per student, latest and best, with an in-page link made from '#' and StudentAnchor.
    rows.push_back({StudentName(results.students[s.student]),
                    {{s.latest, kLatestColour}, {s.best, kBestColour}},
                    Plural(static_cast<std::size_t>(s.tests), "test", "tests"),
                    std::string(1, '#').append(StudentAnchor(s.student))});
  }
  return html + BarChartSvg(rows, "Latest and best percentage per student") + questions + "</section>\n";
}

// How full the students' files are; a file from kFillWarningPercent on is
// marked, for the teacher to start a new term in time.
std::string FillPart(const std::vector<course::FileFill>& fills) {
  // The fills are joined by "; " and end with a full stop; each file at or above
  // kFillWarningPercent is wrapped in the red "full" style.
  std::string html = "<p class=\"muted\">";
  for (std::size_t i = 0; i < fills.size(); ++i) {
    const bool warn = fills[i].Percent() >= course::kFillWarningPercent;
    html += (i > 0 ? "; " : "") + std::string(warn ? "<strong class=\"full\">" : "") +
            HtmlText(course::FillLine(fills[i])) + (warn ? "</strong>" : "");
  }
  return html + ".</p>\n";
}

}  // namespace

std::string HtmlReport(const ClassResults& results, const ClassAnalysis& analysis, Attempts attempts,
                       const ReportHeading& heading) {
  // The summaries are computed once and shared by the overview and the section loop.
  const std::vector<SectionSummary> summaries = SummariseSections(results);
  // Total saved tests across all students, for the heading line.
  std::size_t tests = 0;
  for (const StudentResults& student : results.students) tests += student.tests.size();

  // default-src 'none' blocks every external load, so the page stays self-contained; only inline
  // styles are let through.
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'unsafe-inline'\">\n"
      "<title>Class results: " +
      HtmlText(heading.course) + "</title>\n<style>" + std::string(kStyle) +
      "</style>\n</head>\n<body>\n<h1>Class results: " + HtmlText(heading.course) + "</h1>\n";
  html += "<p class=\"muted\">" + HtmlText(heading.where) + ", made " + HtmlText(heading.made) + "; " +
          Plural(results.students.size(), "student", "students") + ", " +
          Plural(tests, "saved test", "saved tests") + ".</p>\n";
  html += FillPart(results.fill);
  // The problems box appears only when reading found damage.
  if (!results.problems.empty()) {
    html +=
        "<div class=\"problems\"><p>The data has problems; the results below leave out what could not be "
        "read:</p>\n<ul>\n";
    for (const std::string& problem : results.problems) html += "<li>" + HtmlText(problem) + "</li>\n";
    html += "</ul></div>\n";
  }
  html += Overview(results, summaries);
  html += "<h2>Sections</h2>\n";
  html += Legend({{kLatestColour, "latest test"}, {kBestColour, "best test"}});
  for (const SectionSummary& summary : summaries) {
    // Linear search per summary for the analysis of the same section index; a section with no
    // match is passed as null.
    const auto analysed =
        std::find_if(analysis.sections.begin(), analysis.sections.end(),
                     [&summary](const SectionAnalysis& a) { return a.section == summary.section; });
    html +=
        SectionPart(results, summary, analysed != analysis.sections.end() ? &*analysed : nullptr, attempts);
  }
  // Students come in student-file order, one part each, by index.
  html += "<h2>Students</h2>\n";
  for (std::size_t student = 0; student < results.students.size(); ++student)
    html += StudentPart(results, analysis, student);
  return html + "</body>\n</html>\n";
}

}  // namespace qeb::results_export

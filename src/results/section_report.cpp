/*
 * Builds one section's report for the signed-on student from the response chain, and shows it on
 * the screen or writes it to a printout, inside a loop that runs the results bar. ReadSectionTests
 * groups the section's response records into tests. Produce feeds each test through Report, whose
 * TestLine turns screen pages and adds to the totals, then writes the totals or the none-answered
 * line. SectionReport produces the report on entry and after each print that opens; choosing Print
 * sets Report::printout and writes the header before that Produce, and the printout is closed and
 * detached afterwards. Quit throws ExitRequest, and confirming Section Menu ends the loop.
 */
#include "results/section_report.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/exit_request.h"
#include "results/prescriptions.h"
#include "results/printout.h"
#include "results/section_choice.h"
#include "screen/announce.h"
#include "screen/menu_engine.h"
#include "screen/program_menus.h"
#include "screen/screen_primitives.h"
#include "storage/data_directory.h"
#include "students/response_walk.h"
#include "students/student_file.h"

namespace qeb::results {

namespace {

// Report lines start in this column on the screen, and the printout indents them by the same
// number of blanks.
constexpr int kReportColumn = 10;
// Row that a new screen page starts on; Report::row starts one above it because TestLine
// increments before it writes.
constexpr int kFirstReportRow = 8;
// Rows 8-18 hold 11 lines: the twelfth line takes row to 19, so the page waits and is cleared, and
// that line is written on row 8.
constexpr int kPageEndRow = 19;  // a test line reaching this row turns the page

// Truncated, and only formed when something was answered.
long long Percent(std::int32_t correct, std::int32_t answered) {
  // Widened before multiplying, so correct * 100 cannot overflow 32 bits; 12 of 20 gives 1200 / 20
  // = 60, and 2 of 3 gives 66.
  return answered > 0 ? static_cast<long long>(correct) * 100 / answered : 0;
}

// "12 correct out of 20, 60 percent".
std::string SpokenReportLine(std::int32_t correct, std::int32_t answered) {
  // SpokenPercent adds " percent", so 12 of 20 reads "12 correct out of 20, 60 percent".
  return std::to_string(correct) + " correct out of " + std::to_string(answered) + ", " +
         screen::SpokenPercent(Percent(correct, answered));
}

// The state of one report: where its lines go and what they have summed.
struct Report {
  screen::Screen& s;
  Printout* printout = nullptr;  // set while a printout is written
  // TestLine advances this before every line, on the printout path too.
  int row = 7;
  // Counts of the test about to be written; TestLine zeroes them after adding them to the totals.
  std::int32_t answered = 0, correct = 0;
  std::int32_t totalAnswered = 0, totalCorrect = 0;
  // The lines of the screen's page as they are said.
  std::string spoken = {};

  // Only reached while printout is set.
  void Print(std::string_view text) { PrintLine(*printout, text); }

  // One test's line (kind 1), then its counts go into the totals.
  void TestLine() {
    ++row;
    const std::string text = ReportLineText(correct, answered);
    if (printout != nullptr) {
      Print(std::string(kReportColumn, ' ') + text);
    } else {
      // Paging applies only to the screen; a printout takes every line in order.
      if (row >= kPageEndRow) {
        screen::WaitAnyKey(s);  // which reads the full page out
        // Clears rows 8-21 across the inner width, which includes the rows TotalsLines may have
        // used.
        screen::ClearArea(s, screen::kInnerLeft, kFirstReportRow, screen::kInnerRight, 21);
        row = kFirstReportRow;
        // Emptied so that the announcement covers only the lines of the new page.
        spoken.clear();
      }
      screen::WriteAt(s, kReportColumn, row, text);
      Say(SpokenReportLine(correct, answered));
    }
    totalAnswered += answered;
    totalCorrect += correct;
    // Zeroed so that a test line is never counted into the totals twice.
    answered = correct = 0;
  }

  // The totals (kind 2) under a rule.
  void TotalsLines() {
    ++row;
    // On the screen the rule takes this row and the totals take the next; row itself moves by one
    // only.
    const std::string text = ReportLineText(totalCorrect, totalAnswered);
    if (printout != nullptr) {
      Print(std::string(kReportColumn, ' ') + std::string(kTotalsRule));
      Print(std::string(kReportColumn, ' ') + text);
    } else {
      screen::WriteAt(s, kReportColumn, row, kTotalsRule);
      screen::WriteAt(s, kReportColumn, row + 1, text);
      Say("In all, " + SpokenReportLine(totalCorrect, totalAnswered));
    }
  }

  // Joins lines with a blank and ends each one with a period, e.g. "12 correct out of 20, 60
  // percent. In all, ...".
  void Say(const std::string& line) {
    if (!spoken.empty()) spoken += ' ';
    spoken += line;
    if (!line.ends_with('.')) spoken += '.';
  }
};

// One saved test of the section: what its records sum to.
struct TestCounts {
  std::int32_t answered = 0, correct = 0;
};

// The section's tests in the student's chain, read under the directory's
// shared lock so that no save is seen half done; the lock is let go before
// anything waits for a key.
std::vector<TestCounts> ReadSectionTests(students::StudentState& st, platform::RecordFile& responses,
                                         const std::string& sectionKey) {
  std::vector<TestCounts> tests;
  // The hold stays in place until the function returns, so the whole walk runs under it.
  storage::ReadHold hold(st.Directory);
  students::WalkResponseChain(responses, st.StudentBuffer.FirstResponse,
                              [&](std::int16_t, const students::ResponseRecord& record) {
                                // Records of other sections are skipped, so they neither start nor
                                // end a test.
                                if (record.SectionKey != sectionKey) return;
                                // A record with QuestionBase 0 starts a new test only once the
                                // current one has answers: bases 0 (5 answered), 10 (3), 0 (2)
                                // make two tests of 8 and 2, and a base-0 record after one with no
                                // answers joins the same test.
                                if (tests.empty() || (tests.back().answered > 0 && record.QuestionBase == 0))
                                  tests.emplace_back();
                                const students::AnswerCounts counts = students::CountAnswers(record);
                                tests.back().answered += counts.answered;
                                tests.back().correct += counts.correct;
                              });
  return tests;
}

// Resets the totals and the spoken text but not row, then writes one line per test that has
// answers, then the totals.
void Produce(Report& report, students::StudentState& st, platform::RecordFile& responses,
             const std::string& sectionKey) {
  report.totalAnswered = report.totalCorrect = 0;
  report.spoken.clear();
  for (const TestCounts& test : ReadSectionTests(st, responses, sectionKey)) {
    if (test.answered == 0) continue;
    report.answered = test.answered;
    report.correct = test.correct;
    report.TestLine();
  }
  if (report.totalAnswered > 0) {
    report.TotalsLines();
  } else {
    // When no test had answers, the message goes to the screen at column 5, one row below the
    // current row, and is also said.
    screen::WriteAt(report.s, 5, report.row + 1, kNoQuestionsAnswered);
    report.Say(std::string(kNoQuestionsAnswered));
  }
}

// Three blank lines, the two headings, a rule of 75 dashes, a blank line, the test and section
// titles centred, and a blank line.
void PrintHeader(Printout& out, const ResultsState& results) {
  for (int i = 0; i < 3; ++i) PrintLine(out);
  PrintLine(out, kReportHeading);
  PrintLine(out, kReportSubheading);
  PrintLine(out, screen::RepeatChar('-', 75));
  PrintLine(out);
  PrintLine(out, CentredPrintLine(results.CurrentTestTitle));
  PrintLine(out, CentredPrintLine(CurrentSectionTitle(results)));
  PrintLine(out);
}

// The report on the screen as it is said: its test and section, then its
// lines.
void AnnounceReport(screen::Screen& s, const ResultsState& results, const std::string& lines) {
  // The titles are said first, so the student hears which test and section the lines belong to.
  screen::Announce(s, results.CurrentTestTitle + ", " + CurrentSectionTitle(results));
  screen::Announce(s, lines);
}

}  // namespace

// Example: 12 of 20 gives "   12 correct out of    20  for   60%"; wider numbers widen the fields,
// and snprintf cuts the text at 63 characters.
std::string ReportLineText(std::int32_t correct, std::int32_t answered) {
  char line[64];
  std::snprintf(line, sizeof line, "%5d correct out of %5d  for  %3lld%%", static_cast<int>(correct),
                static_cast<int>(answered), Percent(correct, answered));
  return line;
}

void SectionReport(screen::Screen& s, platform::FileSystem& fs, students::StudentState& st,
                   ResultsState& results, const common::LineNode& sectionNode) {
  screen::WriteCentred(s, 5, results.CurrentTestTitle);
  screen::WriteCentred(s, 6, CurrentSectionTitle(results));

  // Starts without a printout, so the first Produce goes to the screen.
  Report report{s};
  platform::RecordFile responses;
  students::OpenResponseFile(s, fs, responses);
  screen::BuildResultsBar(results.ResultsBar);
  Printout printout;
  bool printPrescriptions = false;
  // Starting on Section Menu with produce set makes the first pass show the report.
  std::int16_t choice = screen::kResultsSectionMenu;
  bool produce = true;
  do {
    // The report is redone only on entry and after Print; after Prescriptions the bar is simply
    // shown again.
    if (produce && (choice == screen::kResultsSectionMenu || choice == screen::kResultsPrint)) {
      Produce(report, st, responses, sectionNode.Text);
      // Only the screen report is announced; a printed report is not said.
      if (report.printout == nullptr) AnnounceReport(s, results, report.spoken);
      if (report.printout != nullptr) {
        if (printPrescriptions) ShowPrescriptions(s, fs, results, PrescriptionTarget::kPrinter, &printout);
        // The printout is closed after the optional prescriptions, and detached so that the next
        // report goes back to the screen.
        ClosePrintout(s, printout);
        report.printout = nullptr;
      }
    }
    produce = true;
    screen::MenuDraw(s, results.ResultsBar);
    screen::WriteAt(s, 3, screen::kStatusRow, "Please make a selection and press RETURN.");
    // The highlight starts on Section Menu each time, so RETURN at once leaves the report.
    choice = screen::kResultsSectionMenu;
    screen::MenuChoose(s, results.ResultsBar, screen::kResultsSectionMenu, choice);
    screen::ClearStatusLine(s);

    if (choice == screen::kResultsPrint) {
      screen::WriteAt(s, 3, screen::kStatusRow, "Do you want prescriptions printed? (Y/N) ");
      // Offers Y as the default at the cursor position and accepts only Y or N.
      screen::ChooseKey(s, 'Y', s.con.WhereX(), s.con.WhereY(), "YN");
      printPrescriptions = s.LastKey == 'Y';
      screen::ClearStatusLine(s);
      if (!OpenPrintout(s, fs, printout, std::string(kSectionResultsJob) + st.StudentName)) {
        produce = false;  // back to the bar; nothing is printed
        continue;
      }
      // The header is written now, and the next pass's Produce writes the lines under it.
      report.printout = &printout;
      PrintHeader(printout, results);
    } else if (choice == screen::kResultsPrescriptions) {
      // Rows 7-21 are cleared so that the prescriptions replace the report on the screen.
      screen::ClearArea(s, screen::kInnerLeft, 7, screen::kInnerRight, 21);
      ShowPrescriptions(s, fs, results, PrescriptionTarget::kScreen, nullptr);
    } else if (choice == screen::kResultsQuit) {
      screen::ClearWorkArea(s);
      throw common::ExitRequest{};
    }
  } while (choice != screen::kResultsSectionMenu);
  responses.Close();
  screen::ClearWorkArea(s);
}

}  // namespace qeb::results

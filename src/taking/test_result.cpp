/*
 * Ends a finished test: ShowTestResult saves the response chain through SaveScore, draws the score
 * with DrawResult, then loops on the results bar until the student picks the section-menu item.
 * The print choice asks whether prescriptions should be added, then sends the lines from
 * PrintedResult to a printout; the prescriptions choice shows them on screen; quit throws
 * ExitRequest. ScoreLine and PercentageLine supply the score text to both the screen and the
 * printout.
 */
#include "taking/test_result.h"

#include <cstdio>

#include "common/busy_indicator.h"
#include "common/exit_request.h"
#include "results/prescriptions.h"
#include "results/printout.h"
#include "results/section_choice.h"
#include "screen/announce.h"
#include "screen/menu_engine.h"
#include "screen/program_menus.h"
#include "screen/screen_primitives.h"
#include "students/student_file.h"
#include "taking/test_list.h"

namespace qeb::taking {

namespace {

// Count of '-' characters in the rule under the printed heading.
constexpr int kPrintedRule = 70;

// Stamps a copy of the started details, so the caller's stay as they were; Saved is the time of
// the save itself, not of the test's start.
void SaveScore(const TestSession& t, students::ResponseChain& chain, const students::TestDetails& started,
               const students::SectionVersion* version) {
  screen::Screen& s = t.screen;
  screen::ClearWorkArea(s);
  screen::ShowBusyMessage(s, t.services.Busy, kSavingScore);
  students::TestDetails details = started;
  details.Saved = t.clock.UtcSeconds();
  details.Account = t.students.Account;
  // Told only once the save's lock is let go: the other terminals must not
  // wait for this student's key.
  students::TellUnsaved(s, students::SaveResponses(t.files, t.db, t.students, chain, details, version));
  screen::ClearInnerRow(s, screen::kStatusRow);
}

void DrawResult(const TestSession& t, const Score& score) {
  screen::Screen& s = t.screen;
  const std::string& name = t.students.StudentName;
  // Moving left by half the name's length centres the whole line near column 40: a 10-letter name
  // starts at 26 and the 28-character line spans 26 to 53.
  screen::WriteAt(s, 31 - static_cast<int>(name.size()) / 2, 4, "Test Results for: " + name);
  screen::WriteCentred(s, 5, t.results.CurrentTestTitle);
  screen::WriteCentred(s, 6, results::CurrentSectionTitle(t.results));
  screen::WriteAt(s, 3, 8, ScoreLine(score));
  screen::WriteAt(s, 40, 8, PercentageLine(score));
  // The same lines are announced for speech, with the percentage spoken rather than padded to four
  // places.
  screen::Announce(s, "Test Results for: " + name);
  screen::Announce(s, t.results.CurrentTestTitle + ", " + results::CurrentSectionTitle(t.results));
  screen::Announce(s, "You scored " + std::to_string(score.Correct) + " out of " +
                          std::to_string(score.Presented) + ", " + screen::SpokenPercent(Percentage(score)));
}

void PrintResult(const TestSession& t, const Score& score) {
  screen::Screen& s = t.screen;
  screen::SetPromptColours(s);
  screen::WriteAt(s, 3, screen::kStatusRow, kAskPrescriptions);
  // 'Y' is given first and "YN" as the keys allowed; the answer is read back from LastKey.
  screen::ChooseKey(s, 'Y', s.con.WhereX(), s.con.WhereY(), "YN");
  screen::SetNormalColours(s);
  const bool withPrescriptions = s.LastKey == 'Y';
  screen::ClearInnerRow(s, screen::kStatusRow);

  results::Printout out;
  // If the printout cannot be opened, nothing is printed and the student returns to the bar; the
  // job is named by the results job prefix plus the student's name.
  if (!results::OpenPrintout(s, t.files, out, std::string(results::kTestResultsJob) + t.students.StudentName))
    return;
  for (const std::string& line : PrintedResult(t.students.StudentName, t.results.CurrentTestTitle,
                                               results::CurrentSectionTitle(t.results), score))
    results::PrintLine(out, line);
  // Prescriptions go into the same printout, after the score lines and before it is closed.
  if (withPrescriptions)
    results::ShowPrescriptions(s, t.files, t.results, results::PrescriptionTarget::kPrinter, &out);
  results::ClosePrintout(s, out);
}

}  // namespace

int Percentage(const Score& score) {
  // No questions presented gives 0 instead of a division by zero.
  if (score.Presented <= 0) return 0;
  // Widened before multiplying so Correct * 100 cannot overflow an int; e.g. 7 of 9 gives 700 / 9
  // = 77.
  return static_cast<int>(static_cast<long long>(score.Correct) * 100 / score.Presented);
}

std::string PercentageLine(const Score& score) {
  char number[16];
  // %4d pads to four places, so 77 becomes "  77" and the line reads "Percentage Score:   77%".
  std::snprintf(number, sizeof number, "%4d", Percentage(score));
  return "Percentage Score: " + std::string(number) + "%";
}

std::string ScoreLine(const Score& score) {
  return "You scored " + std::to_string(score.Correct) + " out of " + std::to_string(score.Presented) + ".";
}

std::vector<std::string> PrintedResult(std::string_view studentName, std::string_view testTitle,
                                       std::string_view sectionTitle, const Score& score) {
  // Three blank lines, the program title, the student heading, the rule, then the centred titles
  // and the two score lines set apart by blanks: 13 lines.
  return {"",
          "",
          "",
          std::string(screen::kProgramTitle),
          "Test Results for: " + std::string(studentName),
          std::string(kPrintedRule, '-'),
          "",
          results::CentredPrintLine(testTitle),
          results::CentredPrintLine(sectionTitle),
          "",
          ScoreLine(score),
          "",
          PercentageLine(score)};
}

void ShowTestResult(const TestSession& t, students::ResponseChain& chain,
                    const students::TestDetails& details, const Score& score,
                    const students::SectionVersion* version) {
  screen::Screen& s = t.screen;
  SaveScore(t, chain, details, version);
  DrawResult(t, score);

  // The bar is rebuilt in the results state on every call, before the loop draws it.
  screen::MenuRecord& bar = t.results.ResultsBar;
  screen::BuildResultsBar(bar);
  // The section-menu item is both the starting choice and the item passed to MenuChoose alongside
  // it.
  std::int16_t choice = screen::kResultsSectionMenu;
  do {
    screen::MenuDraw(s, bar);
    screen::WriteAt(s, 3, screen::kStatusRow, kMakeSelection);
    screen::MenuChoose(s, bar, screen::kResultsSectionMenu, choice);
    screen::ClearInnerRow(s, screen::kResultsBarRow);
    screen::ClearInnerRow(s, screen::kStatusRow);
    if (choice == screen::kResultsPrint) PrintResult(t, score);
    if (choice == screen::kResultsPrescriptions)
      results::ShowPrescriptions(s, t.files, t.results, results::PrescriptionTarget::kScreen, nullptr);
    // Quit leaves by throwing ExitRequest, so the work area is not cleared here.
    if (choice == screen::kResultsQuit) throw common::ExitRequest{};
  } while (choice != screen::kResultsSectionMenu);
  screen::ClearWorkArea(s);
}

}  // namespace qeb::taking

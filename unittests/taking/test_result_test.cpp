/*
 * Checks how a finished test's result is scored, laid out and sent to the printer spool.
 * Percentage, PercentageLine and PrintedResult are compared with fixed text. The other tests run a
 * whole one-question test through PrintRun: they type a key script with named screen snapshots,
 * then read the spool file, screen rows and key queue. Joined turns a printout's lines into the
 * bytes the spool should hold, so each printing test counts one printout followed by a form feed
 * as its unit.
 */
#include "taking/test_result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/io_error.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "results/prescriptions.h"
#include "results/printout.h"
#include "taking/test_list.h"
#include "taking/test_run_fixture.h"

namespace qeb::taking {
namespace {

// Ends every line, the last one included, with CR LF, so {"a", "b"} gives "a\r\nb\r\n" to match
// the spool byte for byte.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(TestResult, PercentageIsCutTowardZero) {
  struct Case {
    int correct, presented, percent;
    std::string line;
  };
  // Each case is truncated: 2 of 3 is 66.67 and gives 66, and 1 of 3 gives 33. The number is
  // right-aligned so the percent sign stays in one column for 0, 66 and 100.
  const Case cases[] = {{2, 3, 66, "Percentage Score:   66%"},
                        {1, 3, 33, "Percentage Score:   33%"},
                        {15, 20, 75, "Percentage Score:   75%"},
                        {0, 1, 0, "Percentage Score:    0%"},
                        {30000, 30000, 100, "Percentage Score:  100%"}};
  for (const Case& c : cases) {
    // The presented count fills the first two fields and the correct count the third, as Score{20,
    // 20, 15} later prints "You scored 15 out of 20.".
    Score score{c.presented, c.presented, c.correct};
    EXPECT_EQ(Percentage(score), c.percent) << c.correct << "/" << c.presented;
    EXPECT_EQ(PercentageLine(score), c.line);
  }
}

TEST(TestResult, ThePrintedResultHasThirteenLinesWithCentredTitles) {
  const std::vector<std::string> lines = PrintedResult("ANN LEE", "Geography", "Capitals", Score{20, 20, 15});
  // Three blank lines lead, 70 dashes rule off the header, and both titles follow 35 blanks. The
  // last line is the text PercentageLine gives for 15 of 20.
  const std::vector<std::string> expected = {"",
                                             "",
                                             "",
                                             "Velmor QEB Assessment Test, Ver. 2.1",
                                             "Test Results for: ANN LEE",
                                             std::string(70, '-'),
                                             "",
                                             std::string(35, ' ') + "Geography",
                                             std::string(35, ' ') + "Capitals",
                                             "",
                                             "You scored 15 out of 20.",
                                             "",
                                             "Percentage Score:   75%"};
  EXPECT_EQ(lines, expected);
  // A title of 80 characters still gets one blank in front.
  EXPECT_EQ(PrintedResult("A", std::string(80, 'T'), "", Score{1, 1, 1})[7], " " + std::string(80, 'T'));
}

// A finished one-question test with its result on the screen and the
// printer spool "LPT1" present (empty) unless told otherwise.
struct PrintRun : TestRun {
  // The spool is created empty so any bytes read back were written by the run. With printer false
  // there is no spool file at all.
  explicit PrintRun(bool printer = true) : TestRun({Capital("q1", "A")}) {
    if (printer) rig.dir.WriteFile(platform::kPrinterName, "");
  }
  // One printout for the single right answer (1 of 1) in spool form, to compare with each printed
  // copy.
  std::string Expected() const {
    return Joined(PrintedResult("ANN LEE", "Geography", "Capitals", Score{1, 1, 1}));
  }
};

TEST(TestResult, PrintsTheResultWithCrLfAndAFormFeed) {
  PrintRun run;
  // a answers q1, p picks Print, and n declines prescriptions and prints once. At the bar a bare
  // Enter picks Print again, the next Enter takes the default Y, a space clears the
  // no-prescriptions message, and ESC then Enter ends.
  run.Give({"q1"}, "a<CR>p<CR><SNAP:ask>n<CR><SNAP:bar><CR><CR><SNAP:prescriptions> <ESC><CR>");
  EXPECT_EQ(run.Row("ask", 23).substr(2, 41), std::string(kAskPrescriptions));
  EXPECT_EQ(run.rig.Snap("ask").At(44, 23).ch, 'Y') << "Y is the default";
  EXPECT_EQ(run.rig.Snap("bar").At(18, 21).attr, 0x70) << "the bar starts on Print, chosen last";
  // The second printout asked for prescriptions: there are none to add.
  EXPECT_EQ(run.Row("prescriptions", 23).substr(2, 63),
            "Prescriptions are not available.  Press any key to continue ...");
  // Each printout ends with a form feed, so two prints give two copies and two form feeds.
  EXPECT_EQ(run.rig.dir.ReadFile(platform::kPrinterName), run.Expected() + "\f" + run.Expected() + "\f");
  EXPECT_TRUE(run.rig.pc.keys.Finished());
}

TEST(TestResult, AMissingPrinterIsNotReadyAndTheKeyIsKept) {
  PrintRun run(false);
  // With no spool file, Print shows the not-ready message, and F1 is the key that dismisses it.
  run.Give({"q1"}, "a<CR>p<CR>n<CR><SNAP:not_ready><F1><SNAP:bar><ESC><CR>");
  EXPECT_EQ(run.Row("not_ready", 23).substr(2, 52), "Printer is not ready.  Press any key to continue ...");
  EXPECT_EQ(run.Row("bar", 23).substr(2, 41), std::string(kMakeSelection)) << "F1 was read whole";
  EXPECT_FALSE(run.rig.dir.Exists(platform::kPrinterName)) << "no stray spool file";

  PrintRun escape(false);
  escape.Give({"q1"}, "a<CR>p<CR>n<CR><ESC><ESC><CR>");
  EXPECT_EQ(escape.rig.q.screen.LastKey, platform::kEsc) << "ESC at the wait is left for the section loop";
}

TEST(TestResult, APrinterThatFailsPartWayIsReportedOnceAndTheRunGoesOn) {
  PrintRun run;
  platform::FileSystem& fs = run.rig.pc.machine.files;
  int writes = 0;
  // Only writes to the printer are counted. The third write fails, so the spool keeps the first
  // two, which are the two leading blank lines.
  fs.SetFaultHook([&writes](const platform::FileOp& op) {
    if (op.kind != platform::FileOpKind::kWrite || op.name != platform::kPrinterName) return 0;
    return ++writes >= 3 ? platform::kDiskWriteError : 0;
  });
  run.rig.q.screen.LastKey = 'K';
  // y accepts prescriptions and a space clears their not-available message. ESC clears the failure
  // message, and the next ESC and Enter end the run.
  run.Give({"q1"}, "a<CR>p<CR>y<CR><SNAP:prescriptions> <SNAP:failed><ESC><SNAP:bar><ESC><CR>");
  EXPECT_EQ(run.Row("prescriptions", 23).substr(2, 32),
            std::string(results::kPrescriptionsNotAvailable).substr(0, 32));
  EXPECT_EQ(run.Row("failed", 23).substr(2, 68),
            std::string(results::kPrinterFailed) + "Press any key to continue ...");
  EXPECT_EQ(run.Row("bar", 23).substr(2, 41), std::string(kMakeSelection)) << "one message, then the bar";
  EXPECT_EQ(run.rig.dir.ReadFile(platform::kPrinterName), "\r\n\r\n")
      << "what the printer took before it failed";
  EXPECT_EQ(writes, 3) << "nothing more is sent after the failure";
  PrintRun quiet;
  quiet.Give({"q1"}, "a<CR><CR>");
  // A run that never prints is the baseline: equal open handle counts mean the failed run closed
  // the printer.
  EXPECT_EQ(fs.OpenHandleCount(), quiet.rig.pc.machine.files.OpenHandleCount()) << "the printer is closed";
  EXPECT_TRUE(run.rig.pc.keys.Finished());
}

TEST(TestResult, SeePrescriptionsSaysThereAreNone) {
  PrintRun run;
  // s asks to see prescriptions, and x dismisses the message that there are none.
  run.Give({"q1"}, "a<CR>s<CR><SNAP:none>x<ESC><CR>");
  EXPECT_EQ(run.Row("none", 23).substr(2, 63),
            "Prescriptions are not available.  Press any key to continue ...");
  // Seeing prescriptions writes nothing, so the spool stays as empty as the fixture made it.
  EXPECT_EQ(run.rig.dir.ReadFile(platform::kPrinterName), "");
}

}  // namespace
}  // namespace qeb::taking

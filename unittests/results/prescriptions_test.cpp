/*
 * Checks how prescription texts are found, filled in and shown. FindPrescriptionBlock opens the
 * text file and stops inside the block whose #b line names the test and whose #c line names the
 * section. NextPrescriptionLine then yields that block's lines with each %NN code replaced.
 * ShowPrescriptions writes them to the screen or a printout, followed by the general text. Each
 * test builds a ResultsRig, writes files with TextLines (which appends a closing #END# line) and
 * loads codes through rig.Codes before calling in.
 */
#include "results/prescriptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/printer.h"
#include "results/printout.h"
#include "results_fixture.h"
#include "support/golden.h"

namespace qeb::results {
namespace {

using testing::ResultsRig;
using testing::TextLines;

// Only %01 defines a code here; %1x and the bare %02 leave the list with a single entry.
const std::vector<std::string> kCodes = {"%01Read chapter 3 of the manual.", "%1xRead more.", "%02"};

TEST(NextPrescriptionLine, FillsInCodesAndDropsUndefinedOnes) {
  ResultsRig rig;
  rig.Codes(kCodes);
  ASSERT_EQ(rig.q.results.Codes.size(), 1u) << "only %01 defines a code";
  rig.dir.WriteFile(kPrescriptionTextFile, TextLines({"#bStorage Basics", "#cDisks", "Review: %01",
                                                      "See %07 now", "", "%0", "#cTapes"}));
  platform::TextFile file;
  ASSERT_TRUE(FindPrescriptionBlock(rig.q.m.files, file, "Storage Basics", "Disks"));
  std::vector<std::string> lines;
  std::string line;
  while (NextPrescriptionLine(file, rig.q.results.Codes, line)) lines.push_back(line);
  // Reading stops at #cTapes. %07 has no code and becomes nothing, which leaves two blanks in "See
  // now". The empty line stays empty, and the short "%0" also yields an empty line.
  EXPECT_EQ(lines, (std::vector<std::string>{"Review: Read chapter 3 of the manual.", "See  now", "", ""}));
}

TEST(NextPrescriptionLine, ACodeThatNamesItselfStopsAtTheLineLength) {
  ResultsRig rig;
  // %01 names itself, and %02 and %03 name each other, so every expansion brings a fresh code; the
  // line must still come back, cut to at most 81 characters.
  rig.Codes({"%01ab%01", "%02x%03", "%03y%02"});
  rig.dir.WriteFile(kPrescriptionTextFile, TextLines({"#bStorage Basics", "#cDisks", "%01", "<%02>"}));
  platform::TextFile file;
  ASSERT_TRUE(FindPrescriptionBlock(rig.q.m.files, file, "Storage Basics", "Disks"));
  std::string line;
  ASSERT_TRUE(NextPrescriptionLine(file, rig.q.results.Codes, line));
  EXPECT_LE(line.size(), 81u);
  EXPECT_EQ(line.substr(0, 6), "ababab");
  ASSERT_TRUE(NextPrescriptionLine(file, rig.q.results.Codes, line));
  // The opening < stays, and from there the expansion alternates x and y.
  EXPECT_EQ(line.substr(0, 5), "<xyxy");
}

// One layout of the text file, the titles searched for, and whether a block should be found.
struct BlockCase {
  const char* name;
  std::vector<std::string> lines;  // of QEB~PRE.FIL
  const char* test;
  const char* section;
  bool found;
};

TEST(FindPrescriptionBlock, MatchesTitlesInCapitalsWithinTheTestsBlock) {
  // Titles match whatever their capitals and trailing blanks. A blank after #b spoils the match,
  // and a #c line counts only inside its own test's block. An earlier test's block is passed over,
  // and a bare two-character #b line is skipped.
  const std::vector<BlockCase> cases = {
      {"capitals, trailing blanks",
       {"#bSTORAGE BASICS", "#cdisks", "x"},
       "Storage Basics  ",
       "Disks   ",
       true},
      {"blank after the marker", {"#b Storage Basics", "#cDisks", "x"}, "Storage Basics", "Disks", false},
      {"section of another test",
       {"#bStorage Basics", "#cTapes", "#bNetworks", "#cDisks", "x"},
       "Storage Basics",
       "Disks",
       false},
      {"test block not first",
       {"#bNetworks", "#cDisks", "#bStorage Basics", "#cDisks", "x"},
       "Storage Basics",
       "Disks",
       true},
      {"two-character line is no marker",
       {"#b", "#bStorage Basics", "#cDisks", "x"},
       "Storage Basics",
       "Disks",
       true},
  };
  for (const BlockCase& c : cases) {
    ResultsRig rig;
    rig.dir.WriteFile(kPrescriptionTextFile, TextLines(c.lines));
    platform::TextFile file;
    EXPECT_EQ(FindPrescriptionBlock(rig.q.m.files, file, c.test, c.section), c.found) << c.name;
    // The file is left open exactly when the block is found, so NextPrescriptionLine can read on
    // from there.
    EXPECT_EQ(file.IsOpen(), c.found) << c.name;
  }
}

TEST(FindPrescriptionBlock, TheFilesLastLineIsNeverUsed) {
  ResultsRig rig;
  // Written without TextLines, the file ends on #cDisks itself; that last line is never read, so
  // no block is found.
  rig.dir.WriteFile(kPrescriptionTextFile, "#bStorage Basics\r\n#cDisks\r\n");
  platform::TextFile file;
  EXPECT_FALSE(FindPrescriptionBlock(rig.q.m.files, file, "Storage Basics", "Disks"));
  EXPECT_FALSE(FindPrescriptionBlock(rig.q.m.files, file, "Storage Basics", "Tapes")) << "no file";
}

// Twelve prescription lines, then the general text of TAMB.TXT.
ResultsRig& TwelveLines(ResultsRig& rig) {
  rig.Codes({"%01Read chapter 3 of the manual."});
  std::vector<std::string> pre = {"#bStorage Basics", "#cDisks"};
  for (int i = 1; i <= 12; ++i) pre.push_back("Line " + std::to_string(i) + (i == 1 ? ": %01" : ""));
  pre.push_back("#cTapes");
  rig.dir.WriteFile(kPrescriptionTextFile, TextLines(pre));
  // Of the general text, the ! line and both # lines are expected to stay hidden, leaving Goodbye.
  // and Study.
  rig.dir.WriteFile(kGeneralTextFile,
                    TextLines({"!comment", "#CLOSING#1", "Goodbye.", "#GENERAL#1", "Study."}));
  return rig;
}

TEST(ShowPrescriptions, TurnsThePageAtRow21AndEndsWithTheGeneralText) {
  ResultsRig rig;
  TwelveLines(rig);
  // The snapshot catches the first full page at its key wait, and x turns the page.
  rig.Type("<SNAP:first>x");
  ShowPrescriptions(rig.q.screen, rig.q.m.files, rig.q.results, PrescriptionTarget::kScreen, nullptr);
  support::ExpectScreen(rig.Snap("first"), "results/prescriptions_first_page");
  EXPECT_EQ(rig.Row(11).substr(2, 7), "Line 11");
  EXPECT_EQ(rig.Row(12).substr(2, 7), "Line 12");
  EXPECT_EQ(rig.Row(14).substr(2, 8), "Goodbye.") << "one empty line, then TAMB.TXT without its # lines";
  EXPECT_EQ(rig.Row(15).substr(2, 6), "Study.");
  EXPECT_EQ(rig.Row(16).substr(2, 6), "      ") << "the file's last line is not shown";
}

TEST(ShowPrescriptions, PrintsEachLineAfterThreeBlanks) {
  ResultsRig rig;
  TwelveLines(rig);
  // The printer file must exist before opening, or the printout is not ready.
  rig.dir.WriteFile(platform::kPrinterName, "");
  Printout printout;
  ASSERT_TRUE(OpenPrintout(rig.q.screen, rig.q.m.files, printout, "Test Results: ANN LEE"));
  ShowPrescriptions(rig.q.screen, rig.q.m.files, rig.q.results, PrescriptionTarget::kPrinter, &printout);
  // The printer is closed directly, not through ClosePrintout, so the expected text has no form
  // feed; it starts at the blank line before the heading.
  printout.printer.Close();
  std::string expected = "\r\nPrescriptions:\r\n   Line 1: Read chapter 3 of the manual.\r\n";
  for (int i = 2; i <= 12; ++i) expected += "   Line " + std::to_string(i) + "\r\n";
  expected += "\r\n   Goodbye.\r\n   Study.\r\n";
  EXPECT_EQ(rig.dir.ReadFile(platform::kPrinterName), expected);
}

TEST(ShowPrescriptions, SaysWhatIsMissingOnTheStatusLine) {
  struct Case {
    const char* name;
    bool codes;
    const char* blockLine;  // nullptr: no QEB~PRE.FIL at all
    const char* message;
  };
  // Without codes the message says prescriptions are not available. With codes but no matching
  // block, or with no text file at all, it says they cannot be found.
  for (const Case& c : {Case{"no codes", false, "#bStorage Basics", "Prescriptions are not available.  "},
                        Case{"no block", true, "#bOther", "Can't find prescriptions.  "},
                        Case{"no prescription file", true, nullptr, "Can't find prescriptions.  "}}) {
    ResultsRig rig;
    if (c.codes) rig.Codes({"%01x"});
    if (c.blockLine != nullptr)
      rig.dir.WriteFile(kPrescriptionTextFile, TextLines({c.blockLine, "#cDisks", "x"}));
    rig.Type("<SNAP:message><DOWN>");
    // Even with the printer target and no printout, the call only shows the message and waits for
    // a key.
    ShowPrescriptions(rig.q.screen, rig.q.m.files, rig.q.results, PrescriptionTarget::kPrinter, nullptr);
    const std::string expected = std::string(c.message) + "Press any key to continue ...";
    EXPECT_EQ(platform::ScreenRow(rig.Snap("message"), 23).substr(2, expected.size()), expected) << c.name;
    EXPECT_EQ(rig.Row(23).substr(1, 78), std::string(78, ' ')) << c.name << ": the status line is cleared";
    // The down arrow is consumed whole: LastKey holds its code and no queued key remains.
    EXPECT_EQ(rig.q.screen.LastKey, 0x50) << c.name << ": the arrow key is read whole";
    EXPECT_TRUE(rig.pc.keys.Finished()) << c.name;
  }
}

TEST(ShowPrescriptions, WithoutTheGeneralTextOnlyThePrescriptionsAreShown) {
  ResultsRig rig;
  rig.Codes({"%01x"});
  rig.dir.WriteFile(kPrescriptionTextFile, TextLines({"#bStorage Basics", "#cDisks", "Only line"}));
  ShowPrescriptions(rig.q.screen, rig.q.m.files, rig.q.results, PrescriptionTarget::kScreen, nullptr);
  // The heading is on row 10 and the single line on row 11; row 13 matching row 12 shows that no
  // general text follows.
  EXPECT_EQ(rig.Row(10).substr(2, 14), "Prescriptions:");
  EXPECT_EQ(rig.Row(11).substr(2, 9), "Only line");
  EXPECT_EQ(rig.Row(13), rig.Row(12));
}

}  // namespace
}  // namespace qeb::results

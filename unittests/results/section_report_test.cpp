/*
 * Checks SectionReport, which follows the signed-on student's chain of response records and scores
 * each saved test of the chosen section. It lists one line per test plus a total, and offers
 * printing and prescriptions. SaveTests writes the student and response files, then reads the
 * student record back so the report starts from its first and last response indexes.
 * ReportLineText gives each expected line. Keys are queued with rig.Type before each call, since
 * the report reads them as it runs, and snapshots catch the screen at its key waits.
 */
#include "results/section_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/exit_request.h"
#include "platform/printer.h"
#include "results/prescriptions.h"
#include "results_fixture.h"
#include "students/student_bytes.h"
#include "students/student_file.h"
#include "support/golden.h"

namespace qeb::results {
namespace {

using students::ResponseRecord;
using students::StudentRecord;
using testing::ResultsRig;
using testing::TextLines;

// One saved test: its section and the answer codes of its questions (66 a
// record; a longer test takes several records).
struct SavedTest {
  std::string section;
  std::string answers;
};

// Writes ANN LEE's record (student 0) and a response file holding the
// tests in chain order, each test's records consecutive.
void SaveTests(ResultsRig& rig, const std::vector<SavedTest>& tests, std::int16_t brokenLink = 0) {
  std::vector<ResponseRecord> records;
  for (const SavedTest& test : tests) {
    // A test takes one record per 66 answers and always at least one. So 70 answers give records
    // at bases 0 and 66, and an empty test still gets a record.
    for (std::size_t base = 0; base == 0 || base < test.answers.size(); base += 66) {
      ResponseRecord record;
      record.Name = "ANN LEE";
      record.SectionKey = test.section;
      record.QuestionBase = static_cast<std::int16_t>(base);
      for (std::size_t i = 0; i < 66 && base + i < test.answers.size(); ++i)
        record.Answers[i] = static_cast<std::uint8_t>(test.answers[base + i]);
      records.push_back(record);
    }
  }
  std::string bytes;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Each record links to the next index and the last one to -1; a nonzero brokenLink then
    // replaces the last link to damage the chain.
    records[i].NextRecord = i + 1 < records.size() ? static_cast<std::int16_t>(i + 1) : std::int16_t{-1};
    if (brokenLink != 0 && i == records.size() - 1) records[i].NextRecord = brokenLink;
    bytes += students::testing::Bytes(records[i]);
  }
  rig.dir.WriteFile(students::kResponseFileName, bytes);
  StudentRecord student = students::testing::Student("ANN LEE");
  // With no records, both indexes come out as -1.
  student.FirstResponse = records.empty() ? -1 : 0;
  student.LastResponse = static_cast<std::int16_t>(records.size()) - 1;
  rig.dir.WriteFile(students::kStudentFileName, students::testing::Bytes(student));
  // Reading record 0 and setting CurrentStudent signs ANN LEE on.
  students::ReadStudentRecord(rig.q.students, 0);
  rig.q.students.CurrentStudent = true;
}

// Only the key text is set, as in the chapter key node the report receives.
common::LineNode Section(const std::string& key) {
  common::LineNode node;
  node.Text = key;
  return node;
}

// n answers of which the first `correct` are right ("1") and the rest wrong.
std::string Answers(int n, int correct) {
  // For example, Answers(20, 12) is twelve 1s followed by eight Bs.
  return std::string(static_cast<std::size_t>(correct), '1') +
         std::string(static_cast<std::size_t>(n - correct), 'B');
}

TEST(ReportLineText, RightAlignsTheCountsAndTruncatesThePercentage) {
  // Counts fill five columns, and the percentage is cut rather than rounded: 2 of 3 is 66.67
  // percent, shown as 66. Counts wider than five columns push the line out.
  EXPECT_EQ(ReportLineText(12, 20), "   12 correct out of    20  for   60%");
  EXPECT_EQ(ReportLineText(2, 3), "    2 correct out of     3  for   66%");
  EXPECT_EQ(ReportLineText(400, 500), "  400 correct out of   500  for   80%");
  EXPECT_EQ(ReportLineText(32767 * 66, 32767 * 66), "2162622 correct out of 2162622  for  100%");
}

TEST(SectionReport, TwelveTestsTurnThePageAfterRow18) {
  ResultsRig rig;
  std::vector<SavedTest> tests;
  // Test i gets i right out of 20, so the total is 1 + 2 + ... + 12 = 78 out of 12 x 20 = 240.
  for (int i = 1; i <= 12; ++i) tests.push_back({"DISKS", Answers(20, i)});
  SaveTests(rig, tests);
  rig.Type("<SNAP:first>x<SNAP:second><CR>");
  SectionReport(rig.q.screen, rig.q.m.files, rig.q.students, rig.q.results, Section("DISKS"));
  support::ExpectScreen(rig.Snap("first"), "results/section_report_first_page");
  const platform::ScreenImage& second = rig.Snap("second");
  // Tests 1 to 11 fill rows 8 to 18, so the twelfth opens the second page on row 8, followed by
  // the dashes and the total.
  EXPECT_EQ(platform::ScreenRow(second, 8).substr(9, 37), ReportLineText(12, 20));
  EXPECT_EQ(platform::ScreenRow(second, 9).substr(9, 26), "-----                -----");
  EXPECT_EQ(platform::ScreenRow(second, 10).substr(9, 37), ReportLineText(78, 240));
  EXPECT_EQ(platform::ScreenRow(second, 11).substr(9, 10), std::string(10, ' '));
}

TEST(SectionReport, CountsEachTestOfTheSectionWhateverLiesBetween) {
  ResultsRig rig;
  // Here 35 of 70 answers are spread over two records, and TAPES is passed over. In 1A:JS the 1
  // and the J count as right, giving 2 of 5. DISKS-LONGER is not DISKS, so the total is 37 of 75.
  SaveTests(rig, {{"DISKS", Answers(70, 35)},         // two records
                  {"TAPES", Answers(5, 5)},           // another section in between
                  {"DISKS", "1A:JS"},                 // a right J counts, a skip is answered
                  {"DISKS-LONGER", Answers(3, 3)}});  // another key, however alike
  rig.Type("<SNAP:report><CR>");
  SectionReport(rig.q.screen, rig.q.m.files, rig.q.students, rig.q.results, Section("DISKS"));
  const platform::ScreenImage& report = rig.Snap("report");
  EXPECT_EQ(platform::ScreenRow(report, 8).substr(9, 37), ReportLineText(35, 70));
  EXPECT_EQ(platform::ScreenRow(report, 9).substr(9, 37), ReportLineText(2, 5));
  EXPECT_EQ(platform::ScreenRow(report, 11).substr(9, 37), ReportLineText(37, 75));
  EXPECT_EQ(platform::ScreenRow(report, 5).substr(31, 14), "Storage Basics");
  EXPECT_EQ(platform::ScreenRow(report, 6).substr(37, 5), "Disks");
}

TEST(SectionReport, ADamagedChainShowsWhatWasRead) {
  // The last link points past the file, below zero, or back to the first record. Each time only
  // the two tests already read are counted, 3 of 8, and the report still appears.
  for (std::int16_t link : {std::int16_t{40}, std::int16_t{-5}, std::int16_t{0}}) {
    ResultsRig rig;
    SaveTests(rig, {{"DISKS", Answers(4, 1)}, {"DISKS", Answers(4, 2)}}, link);
    rig.Type("<SNAP:report><CR>");
    SectionReport(rig.q.screen, rig.q.m.files, rig.q.students, rig.q.results, Section("DISKS"));
    const platform::ScreenImage& report = rig.Snap("report");
    EXPECT_EQ(platform::ScreenRow(report, 8).substr(9, 37), ReportLineText(1, 4)) << link;
    EXPECT_EQ(platform::ScreenRow(report, 9).substr(9, 37), ReportLineText(2, 4)) << link;
    EXPECT_EQ(platform::ScreenRow(report, 11).substr(9, 37), ReportLineText(3, 8)) << link;
  }
}

TEST(SectionReport, ANewStudentHasNoAnswersYet) {
  ResultsRig rig;
  SaveTests(rig, {});
  rig.Type("<SNAP:report><CR>");
  SectionReport(rig.q.screen, rig.q.m.files, rig.q.students, rig.q.results, Section("DISKS"));
  support::ExpectScreen(rig.Snap("report"), "results/section_report_no_answers");
}

void PrescriptionFiles(ResultsRig& rig) {
  // Code 01, a Disks block with one line that uses it, and a one-line general text.
  rig.Codes({"%01Read chapter 3 of the manual."});
  rig.dir.WriteFile(kPrescriptionTextFile, TextLines({"#bStorage Basics", "#cDisks", "Review: %01"}));
  rig.dir.WriteFile(kGeneralTextFile, TextLines({"#GENERAL#1", "Study."}));
}

std::string PrintedHeader() {
  // The test title keeps its two trailing blanks from the rig and follows 31 blanks; the section
  // title follows 37 blanks.
  return "\r\n\r\n\r\nVelmor Practice Testing System\r\nSection Results\r\n" + std::string(75, '-') +
         "\r\n\r\n" + std::string(31, ' ') + "Storage Basics  \r\n" + std::string(37, ' ') + "Disks\r\n\r\n";
}

TEST(SectionReport, PrintsTheReportWithOrWithoutPrescriptions) {
  struct Case {
    const char* answer;
    std::string prescriptions;
  };
  // p<CR> prints. Then n<CR> declines the prescriptions, while a bare <CR> takes them, adding the
  // block and the general text before the form feed.
  for (const Case& c :
       {Case{"n<CR>", ""},
        Case{"<CR>",
             "\r\nPrescriptions:\r\n   Review: Read chapter 3 of the manual.\r\n\r\n   Study.\r\n"}}) {
    ResultsRig rig;
    PrescriptionFiles(rig);
    SaveTests(rig, {{"DISKS", Answers(20, 12)}, {"DISKS", Answers(3, 2)}});
    rig.dir.WriteFile(platform::kPrinterName, "");
    rig.Type(std::string("p<CR>") + c.answer + "<CR>");
    SectionReport(rig.q.screen, rig.q.m.files, rig.q.students, rig.q.results, Section("DISKS"));
    const std::string ten(10, ' ');
    // Each test line gets ten leading blanks, and the total of 14 of 23 sums 12 of 20 and 2 of 3.
    EXPECT_EQ(rig.dir.ReadFile(platform::kPrinterName),
              PrintedHeader() + ten + ReportLineText(12, 20) + "\r\n" + ten + ReportLineText(2, 3) + "\r\n" +
                  ten + "-----                -----\r\n" + ten + ReportLineText(14, 23) + "\r\n" +
                  c.prescriptions + "\f")
        << c.answer;
  }
}

TEST(SectionReport, PrintingWithoutAnswersPrintsTheHeaderAndSaysSoOnTheScreen) {
  ResultsRig rig;
  SaveTests(rig, {});
  rig.dir.WriteFile(platform::kPrinterName, "");
  rig.Type("p<CR>n<CR><SNAP:after><CR>");
  SectionReport(rig.q.screen, rig.q.m.files, rig.q.students, rig.q.results, Section("DISKS"));
  // With no answers, the printout holds only the header and the form feed, and the screen says so
  // on row 8.
  EXPECT_EQ(rig.dir.ReadFile(platform::kPrinterName), PrintedHeader() + "\f");
  EXPECT_EQ(platform::ScreenRow(rig.Snap("after"), 8).substr(4, 43), std::string(kNoQuestionsAnswered));
}

TEST(SectionReport, AMissingPrinterIsNotReady) {
  ResultsRig rig;
  SaveTests(rig, {{"DISKS", Answers(3, 1)}});
  // With no printer file, the not-ready message waits for a key; after <RIGHT> the menu bar prompt
  // is back on the status line.
  rig.Type("p<CR><CR><SNAP:message><RIGHT><SNAP:bar><CR>");
  SectionReport(rig.q.screen, rig.q.m.files, rig.q.students, rig.q.results, Section("DISKS"));
  EXPECT_EQ(platform::ScreenRow(rig.Snap("message"), 23).substr(2, 52),
            "Printer is not ready.  Press any key to continue ...");
  EXPECT_EQ(platform::ScreenRow(rig.Snap("bar"), 23).substr(2, 41),
            "Please make a selection and press RETURN.");
  EXPECT_FALSE(rig.dir.Exists(platform::kPrinterName)) << "no printer file is made";
}

TEST(SectionReport, SeePrescriptionsClearsTheReportAndQuitEndsTheRun) {
  ResultsRig rig;
  PrescriptionFiles(rig);
  SaveTests(rig, {{"DISKS", Answers(3, 1)}});
  // s<CR> shows the prescriptions over cleared report rows; q<CR> then throws ExitRequest out of
  // SectionReport.
  rig.Type("s<CR><SNAP:prescriptions>q<CR>");
  EXPECT_THROW(SectionReport(rig.q.screen, rig.q.m.files, rig.q.students, rig.q.results, Section("DISKS")),
               common::ExitRequest);
  const platform::ScreenImage& shown = rig.Snap("prescriptions");
  EXPECT_EQ(platform::ScreenRow(shown, 8).substr(9, 10), std::string(10, ' ')) << "report rows cleared";
  EXPECT_EQ(platform::ScreenRow(shown, 10).substr(2, 14), "Prescriptions:");
  EXPECT_EQ(platform::ScreenRow(shown, 11).substr(2, 37), "Review: Read chapter 3 of the manual.");
}

}  // namespace
}  // namespace qeb::results

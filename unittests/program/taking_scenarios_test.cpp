// Whole runs in which a student takes tests: the flow from the course menu
// to the result and back, and the files the program leaves, byte for byte.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/io_error.h"
#include "quiz_fixture.h"
#include "students/question_versions.h"
#include "students/student_record.h"
#include "students/test_details.h"
#include "support/class_builder.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace qeb::program {
namespace {

using support::ProgramRun;
using support::ScratchDir;

// From the welcome screen to the course menu of a new student.
const std::string kNewStudent = "<SNAP:welcome> ann<CR>lee<CR>y<CR>";
// From the course menu into the section menu for a test.
const std::string kToSections = "<CR><CR>";
// From the results bar, wherever its highlight stands, to the end of the run.
const std::string kLeave = "<ESC><CR><ESC><CR><ESC><CR><ESC><CR><ESC> ";

std::string ResponseBytes(std::int16_t next, std::int16_t base, const std::string& section,
                          const std::string& answers) {
  students::ResponseRecord record;
  record.Name = "ANN LEE";
  record.SectionKey = section;
  record.NextRecord = next;
  record.QuestionBase = base;
  std::copy(answers.begin(), answers.end(), record.Answers.begin());
  const students::ResponseBytes bytes = students::PackResponse(record);
  return std::string(bytes.begin(), bytes.end());
}

students::StudentRecord Student(const ScratchDir& data) {
  const std::string bytes = data.ReadFile("QEB~STU.DAT");
  students::StudentBytes record{};
  std::copy_n(bytes.begin(), record.size(), record.begin());
  return students::UnpackStudent(record);
}

std::string RunToEnd(ProgramRun& run, const std::string& script) {
  RunOutcome out = run.Run(script);
  EXPECT_FALSE(run.scriptRanOut) << platform::ScreenChars(run.Screen());
  EXPECT_EQ(out.exitCode, 0);
  return platform::ScreenChars(run.Screen());
}

// The characters of a row from column to column + length - 1.
std::string Cells(const platform::ScreenImage& image, int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length; ++c) text += static_cast<char>(image.At(c, row).ch);
  return text;
}

std::string Repeat(const std::string& keys, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += keys;
  return all;
}

std::string PrintedThreeCapitals() {
  std::string text = "\r\n\r\n\r\nVelmor QEB Assessment Test, Ver. 2.1\r\nTest Results for: ANN LEE\r\n";
  text += std::string(70, '-') + "\r\n\r\n";
  text += std::string(37, ' ') + "Quiz\r\n" + std::string(32, ' ') + "Three capitals\r\n\r\n";
  text += "You scored 2 out of 3.\r\n\r\nPercentage Score:   66%\r\n";
  return text;
}

TEST(TakingScenarioTest, RightWrongRightScoresTwoOfThreeIsSavedAndPrinted) {
  ScratchDir data;
  WriteQuiz(data);
  data.WriteFile("LPT1", "");
  ProgramRun run(data.path(), data.path());
  KeepItemOrder(run.hm.random, 3);
  RunToEnd(run, kNewStudent + kToSections + "a<CR><SNAP:first>a<CR>a<CR>c<CR><SNAP:result>p<CR>n<CR>" +
                    "<CR>y<CR>" + kLeave);
  EXPECT_EQ(Cells(run.Snapshot("first"), 21, 3, 37), " Skip the question   Cancel the test ");
  EXPECT_EQ(Cells(run.Snapshot("result"), 4, 28, 25), "Test Results for: ANN LEE");
  EXPECT_EQ(Cells(run.Snapshot("result"), 6, 33, 14), "Three capitals");
  EXPECT_EQ(Cells(run.Snapshot("result"), 8, 3, 22), "You scored 2 out of 3.");
  EXPECT_EQ(Cells(run.Snapshot("result"), 8, 40, 23), "Percentage Score:   66%");
  EXPECT_EQ(data.ReadFile("LPT1"), PrintedThreeCapitals() + "\f" + PrintedThreeCapitals() +
                                       "\r\nPrescriptions:\r\n   Read: Read the atlas.\r\n" +
                                       "\r\n   Thank you for practising.\r\n\f");
  EXPECT_EQ(data.ReadFile("QEB~RSP.DAT"), ResponseBytes(-1, 0, "c1", "1A3"));
  EXPECT_EQ(Student(data).FirstResponse, 0);
  EXPECT_EQ(Student(data).LastResponse, 0);
}

// Every choice made with a click instead of the keys: the course menu, the
// options, the section menu, the bar under a question and its choices, the
// results bar. The first question is skipped and answered when it comes
// back; the run leaves the files the keys leave.
TEST(TakingScenarioTest, ClicksChooseAsTheArrowsAndReturnDo) {
  ScratchDir data;
  WriteQuiz(data);
  ProgramRun run(data.path(), data.path());
  KeepItemOrder(run.hm.random, 3);
  // The course menu's first item, the options' Take a Test, the first
  // section; Skip the question on the bar; A of question 2, C of question
  // 3, A of question 1 come back; the results bar's Section Menu, the
  // section menu's Options under its rule, the options' Test List.
  RunToEnd(run,
           kNewStudent + "<CLICK:36,7><SNAP:options><CLICK:33,10><SNAP:sections><CLICK:30,7>" +
               "<CLICK:5,21><SNAP:q2><CLICK:6,11><CLICK:8,13><SNAP:q1again><CLICK:5,11>" +
               "<SNAP:result><CLICK:5,21><SNAP:back><CLICK:30,12><SNAP:options2><CLICK:33,12><SNAP:end>" +
               kLeave);
  struct Shown {
    const char* snapshot;
    int row;
    std::string text;
  };
  const std::vector<Shown> shown = {
      {"options", 10, "Take a Test"},
      {"sections", 23, "Select the section for which you want to take a test."},
      {"q2", 21, "Question 2 of 3"},
      {"q1again", 21, "Question 1 of 3"},
      {"result", 8, "You scored 2 out of 3."},
      {"back", 23, "Select the section for which you want to take a test."},
      {"options2", 10, "Take a Test"},
      {"end", 7, "A - Quiz"},
  };
  for (const Shown& s : shown)
    EXPECT_NE(platform::ScreenRow(run.Snapshot(s.snapshot), s.row).find(s.text), std::string::npos)
        << s.snapshot << "\n"
        << platform::ScreenChars(run.Snapshot(s.snapshot));
  EXPECT_EQ(data.ReadFile("QEB~RSP.DAT"), ResponseBytes(-1, 0, "c1", "1A3"));
  EXPECT_EQ(Student(data).FirstResponse, 0);
}

// With a print command (QEB_PRINTER), each printout is one job of it, the
// prescriptions in the same job as the result they were asked with; the
// LPT1 spool is left alone.
TEST(TakingScenarioTest, EachPrintoutIsOneJobOfThePrintCommand) {
  ScratchDir data;
  ScratchDir spool;
  WriteQuiz(data);
  data.WriteFile("LPT1", "");
  ProgramRun run(data.path(), data.path());
  run.hm.machine.files.SetPrintCommand("{ cat; echo '<end of job>'; } >> '" + spool.PathOf("jobs") + "'");
  KeepItemOrder(run.hm.random, 3);
  RunToEnd(run, kNewStudent + kToSections + "a<CR>a<CR>a<CR>c<CR>p<CR>n<CR><CR>y<CR>" + kLeave);
  EXPECT_EQ(spool.ReadFile("jobs"), PrintedThreeCapitals() + "\f<end of job>\n" + PrintedThreeCapitals() +
                                        "\r\nPrescriptions:\r\n   Read: Read the atlas.\r\n" +
                                        "\r\n   Thank you for practising.\r\n\f<end of job>\n");
  EXPECT_EQ(data.ReadFile("LPT1"), "");
}

// Each print job has a title that names the student, in the command's
// environment only: the command's text stays the user's, and a name with
// an apostrophe cannot change what the shell runs.
TEST(TakingScenarioTest, EachPrintJobIsTitledWithTheStudentsName) {
  ScratchDir data;
  ScratchDir spool;
  WriteQuiz(data);
  const std::string command =
      "{ printf '%s\\n' \"$QEB_PRINT_TITLE\"; cat >/dev/null; } >> '" + spool.PathOf("jobs") + "'";
  {
    ProgramRun run(data.path(), data.path());
    run.hm.machine.files.SetPrintCommand(command);
    RunToEnd(run, "<SNAP:welcome> ann<CR>o'neil<CR>y<CR>" + kToSections + "a<CR>a<CR>a<CR>c<CR>p<CR>n<CR>" +
                      kLeave);
  }
  ProgramRun run(data.path(), data.path());
  run.hm.machine.files.SetPrintCommand(command);
  RunToEnd(run, "<SNAP:welcome> ann<CR>o'neil<CR><CR>s<CR><CR>p<CR>n<CR>" + kLeave);
  EXPECT_EQ(spool.ReadFile("jobs"), "Test Results: ANN O'NEIL\nSection Results: ANN O'NEIL\n");
}

TEST(TakingScenarioTest, ASkippedQuestionComesBackAfterAMissingOneIsRemoved) {
  ScratchDir data;
  WriteQuiz(data);
  ProgramRun run(data.path(), data.path());
  KeepItemOrder(run.hm.random, 4);
  RunToEnd(run, kNewStudent + kToSections +
                    "d<CR><SNAP:first>s<CR><SNAP:missing> <SNAP:back>a<CR>c<CR>d<CR><SNAP:result>" + kLeave);
  EXPECT_EQ(Cells(run.Snapshot("first"), 21, 61, 15), "Question 1 of 4");
  EXPECT_EQ(Cells(run.Snapshot("missing"), 21, 3, 40), "Item gone couldn't be found on the disk.");
  EXPECT_EQ(Cells(run.Snapshot("back"), 21, 61, 15), "Question 1 of 3");
  EXPECT_EQ(Cells(run.Snapshot("result"), 8, 3, 22), "You scored 3 out of 3.");
  EXPECT_EQ(data.ReadFile("QEB~RSP.DAT"), ResponseBytes(-1, 0, "c4", "1 34"));
}

TEST(TakingScenarioTest, CancelAsksAndThenLeavesTheFilesAsTheyWere) {
  ScratchDir data;
  WriteQuiz(data);
  {
    ProgramRun first(data.path(), data.path());
    RunToEnd(first, kNewStudent + kToSections + "c<CR>j<CR>" + kLeave);
  }
  const std::string responses = data.ReadFile("QEB~RSP.DAT");
  const std::string students = data.ReadFile("QEB~STU.DAT");
  const std::string keys = data.ReadFile("QEB~KEY.FIL");
  ASSERT_EQ(responses.size(), students::kResponseRecordSize);

  ProgramRun run(data.path(), data.path());
  RunToEnd(run, "<SNAP:welcome> ann<CR>lee<CR>" + kToSections +
                    "a<CR>a<CR><ESC><CR><SNAP:asked><CR><SNAP:kept><CR>y<CR>" +
                    "<SNAP:sections><ESC><CR><ESC><CR><ESC><CR><ESC> ");
  EXPECT_EQ(Cells(run.Snapshot("asked"), 23, 3, 49), "Are you sure you want to cancel the test? (Y/N) N");
  EXPECT_EQ(Cells(run.Snapshot("kept"), 21, 61, 15), "Question 2 of 3");
  EXPECT_NE(platform::ScreenChars(run.Snapshot("sections"))
                .find("Select the section for which you want to take a test."),
            std::string::npos);
  EXPECT_EQ(data.ReadFile("QEB~RSP.DAT"), responses);
  EXPECT_EQ(data.ReadFile("QEB~STU.DAT"), students);
  EXPECT_EQ(data.ReadFile("QEB~KEY.FIL"), keys);
}

// The details file's entry of response record recNo; none when unknown.
std::optional<students::TestDetails> DetailsAt(const ScratchDir& data, int recNo) {
  const std::string file = data.ReadFile(students::kDetailsFileName);
  const std::string responses = data.ReadFile("QEB~RSP.DAT");
  students::DetailsBytes entry{};
  students::ResponseBytes record{};
  std::copy_n(file.begin() + recNo * 64, entry.size(), entry.begin());
  std::copy_n(responses.begin() + recNo * 98, record.size(), record.begin());
  return students::DetailsFor(entry, students::UnpackResponse(record));
}

// The version of the section of the questions k01 to k70 (each "Which
// one?", the key A of Lima, Paris, Rome, Oslo), in the order it lists them.
students::SectionVersion SeventyVersion() {
  std::vector<std::string> keys;
  students::SectionVersion version;
  for (int i = 1; i <= 70; ++i) {
    const std::string key = "k" + support::Two(i);
    keys.push_back(key);
    version.questions.push_back(students::DescribeQuestion(
        key, {"#" + key, "A", "", "Which one?", "", "A. Lima", "B. Paris", "C. Rome", "D. Oslo"},
        std::nullopt));
  }
  version.sectionFingerprint = support::SectionFingerprintOf(keys);
  return version;
}

std::uint64_t SeventyFingerprint() {
  return students::VersionFingerprint(SeventyVersion());
}

TEST(TakingScenarioTest, ASeventyQuestionSectionTakenTwiceChainsFourRecords) {
  ScratchDir data;
  WriteQuiz(data);
  ProgramRun run(data.path(), data.path());
  run.hm.machine.account = "pupil7";
  run.hm.clock.utcStep = 60;
  const std::int64_t start = run.hm.clock.utc;
  // The first test keeps the section's order; the second comes in reverse
  // (every draw 0), and both must carry the fingerprint of the section's order.
  KeepItemOrder(run.hm.random, 70);
  RunToEnd(run, kNewStudent + kToSections + "b<CR>" + Repeat("a<CR>", 70) + "<SNAP:first_result><CR>b<CR>" +
                    Repeat("b<CR>", 70) + "<SNAP:second_result>" + kLeave);
  EXPECT_EQ(Cells(run.Snapshot("first_result"), 8, 3, 24), "You scored 70 out of 70.");
  EXPECT_EQ(Cells(run.Snapshot("first_result"), 8, 40, 23), "Percentage Score:  100%");
  EXPECT_EQ(Cells(run.Snapshot("second_result"), 8, 3, 23), "You scored 0 out of 70.");
  EXPECT_EQ(Cells(run.Snapshot("second_result"), 8, 40, 23), "Percentage Score:    0%");
  const std::string expected =
      ResponseBytes(1, 0, "c2", std::string(66, '1')) + ResponseBytes(2, 66, "c2", "1111") +
      ResponseBytes(3, 0, "c2", std::string(66, 'B')) + ResponseBytes(-1, 66, "c2", "BBBB");
  EXPECT_EQ(data.ReadFile("QEB~RSP.DAT"), expected);
  EXPECT_EQ(Student(data).FirstResponse, 0);
  EXPECT_EQ(Student(data).LastResponse, 3);
  // Each test is stamped when its questions were loaded and when it was saved.
  const students::TestDetails first{start, start + 60, SeventyFingerprint(), "pupil7"};
  const students::TestDetails second{start + 120, start + 180, SeventyFingerprint(), "pupil7"};
  EXPECT_EQ(DetailsAt(data, 0), first);
  EXPECT_EQ(DetailsAt(data, 1), first);
  EXPECT_EQ(DetailsAt(data, 2), second);
  EXPECT_EQ(DetailsAt(data, 3), second);
  EXPECT_EQ(data.ReadFile(students::kDetailsFileName).size(), 4 * students::kDetailsEntrySize);
  // Both tests were taken on one version, which the versions file holds once.
  EXPECT_EQ(data.ReadFile(students::kVersionsFileName), students::PackVersion(SeventyVersion()));
}

TEST(TakingScenarioTest, ACorrectJIsStoredAsAColon) {
  ScratchDir data;
  WriteQuiz(data);
  ProgramRun run(data.path(), data.path());
  RunToEnd(run, kNewStudent + kToSections + "c<CR>j<CR><SNAP:result>" + kLeave);
  EXPECT_EQ(Cells(run.Snapshot("result"), 8, 3, 22), "You scored 1 out of 1.");
  EXPECT_EQ(data.ReadFile("QEB~RSP.DAT"), ResponseBytes(-1, 0, "c3", ":"));
}

TEST(TakingScenarioTest, AMissingPrinterIsNotReadyAndAFailingOneIsReportedOnce) {
  ScratchDir data;
  WriteQuiz(data);
  {
    ProgramRun run(data.path(), data.path());
    RunToEnd(run, kNewStudent + kToSections + "c<CR>j<CR>p<CR>n<CR><SNAP:not_ready> <SNAP:bar>" + kLeave);
    EXPECT_EQ(Cells(run.Snapshot("not_ready"), 23, 3, 52),
              "Printer is not ready.  Press any key to continue ...");
    EXPECT_EQ(Cells(run.Snapshot("bar"), 21, 3, 14), " Section Menu ");
    EXPECT_FALSE(data.Exists("LPT1"));
  }
  data.WriteFile("LPT1", "");
  ProgramRun run(data.path(), data.path());
  int writes = 0;
  run.hm.machine.files.SetFaultHook([&writes](const platform::FileOp& op) {
    if (op.kind != platform::FileOpKind::kWrite || op.name != "LPT1") return 0;
    return ++writes == 5 ? platform::kDiskWriteError : 0;
  });
  RunToEnd(run, "<SNAP:welcome> ann<CR>lee<CR>" + kToSections +
                    "c<CR>j<CR>p<CR>n<CR><SNAP:failed> <SNAP:bar>" + kLeave);
  EXPECT_EQ(Cells(run.Snapshot("failed"), 23, 3, 68),
            "Printing stopped: the printer failed.  Press any key to continue ...");
  EXPECT_EQ(Cells(run.Snapshot("bar"), 23, 3, 41), "Please make a selection and press RETURN.");
  EXPECT_EQ(data.ReadFile("LPT1"), "\r\n\r\n\r\nVelmor QEB Assessment Test, Ver. 2.1\r\n");
  EXPECT_EQ(writes, 5);
  EXPECT_EQ(data.ReadFile("QEB~RSP.DAT").size(), 2 * students::kResponseRecordSize) << "both tests saved";
}

}  // namespace
}  // namespace qeb::program

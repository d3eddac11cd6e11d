// Whole program runs, headless: scripted keys in, golden screens out.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "course_fixture.h"
#include "platform/io_error.h"
#include "support/golden.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace qeb::program {
namespace {

using support::ExpectScreen;
using support::ProgramRun;
using support::ScratchDir;

// The keys from the welcome screen to the sign-on prompt.
constexpr const char* kPastWelcome = "<SNAP:welcome> ";

// The welcome screen's frame (rows 1, 3, 22 and 24, the side bars) stays
// around every later screen; the screens inside it have goldens of their own.
void ExpectFrameOfWelcome(const platform::ScreenImage& shown, const platform::ScreenImage& welcome) {
  for (int row : {1, 3, 22, 24})
    EXPECT_EQ(platform::ScreenRow(shown, row), platform::ScreenRow(welcome, row)) << "row " << row;
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(shown.At(1, row), welcome.At(1, row)) << "row " << row;
    EXPECT_EQ(shown.At(80, row), welcome.At(80, row)) << "row " << row;
  }
}

TEST(ProgramScenarioTest, FirstSignOnAddsTheStudentAndSecondFindsThem) {
  ScratchDir data;
  WriteCourse(data, 3);
  const std::string keysBefore = data.ReadFile("QEB~KEY.FIL");
  {
    ProgramRun run(data.path(), data.path());
    RunOutcome out = run.Run(std::string(kPastWelcome) +
                             "<SNAP:first_name>ann<CR>lee<CR><SNAP:add_question>y<CR>"
                             "<SNAP:course_menu><DOWN><SNAP:course_menu_down><ESC><CR>"
                             "<SNAP:sign_on_again><ESC><SNAP:closing> ");
    ASSERT_FALSE(run.scriptRanOut) << platform::ScreenChars(run.Screen());
    EXPECT_EQ(out.exitCode, 0);
    ExpectScreen(run.Snapshot("welcome"), "program/welcome");
    ExpectScreen(run.Snapshot("first_name"), "program/first_name");
    // The add question (drawn by the sign-on's golden) follows the names.
    EXPECT_NE(
        platform::ScreenRow(run.Snapshot("add_question"), 23).find(" Do you wish to add ANN LEE? (Y/N)"),
        std::string::npos);
    ExpectFrameOfWelcome(run.Snapshot("add_question"), run.Snapshot("welcome"));
    EXPECT_EQ(platform::ScreenRow(run.Snapshot("add_question"), 2),
              platform::ScreenRow(run.Snapshot("welcome"), 2));
    ExpectScreen(run.Snapshot("course_menu"), "program/course_menu");
    ExpectScreen(run.Snapshot("course_menu_down"), "program/course_menu_down");
    ExpectScreen(run.Snapshot("closing"), "program/closing");
    ExpectScreen(run.Screen(), "program/exit_screen");
  }
  // The student record: name, last/first name, empty reserved field, no
  // responses; text fields padded with zeros.
  std::string expected;
  auto text = [&expected](const std::string& s, std::size_t capacity) {
    expected += static_cast<char>(s.size());
    expected += s;
    expected.append(capacity - s.size(), '\0');
  };
  text("ANN LEE", 13);
  text("LEE/ANN", 25);
  text("", 13);
  expected += std::string("\xFF\xFF\xFF\xFF", 4);
  EXPECT_EQ(data.ReadFile("QEB~STU.DAT"), expected);

  // The key file: ANN LEE sorts before every item key ('A' < 'b'), so the
  // root page (page 1) gets a RecordOnly entry for it at position 1, the
  // entries behind it move up by its 11 bytes, and no other page changes.
  const std::string keysAfter = data.ReadFile("QEB~KEY.FIL");
  ASSERT_EQ(keysAfter.size(), keysBefore.size());
  std::string root = keysBefore.substr(128, 4) +
                     std::string(
                         "\x02\x07"
                         "ANN LEE"
                         "\x00\x00",
                         11) +
                     keysBefore.substr(128 + 4, 128 - 4 - 11);
  EXPECT_EQ(keysAfter.substr(128, 128), root);
  EXPECT_EQ(keysAfter.substr(0, 128), keysBefore.substr(0, 128));
  EXPECT_EQ(keysAfter.substr(256), keysBefore.substr(256));

  {
    ProgramRun run(data.path(), data.path());
    RunOutcome out = run.Run(std::string(kPastWelcome) + "ann<CR>lee<CR><SNAP:known><ESC><CR><ESC> ");
    ASSERT_FALSE(run.scriptRanOut) << platform::ScreenChars(run.Screen());
    EXPECT_EQ(out.exitCode, 0);
    // No question this time: straight to the course menu.
    EXPECT_NE(run.Snapshot("known").At(33, 6).ch, ' ');
    EXPECT_NE(platform::ScreenChars(run.Snapshot("known")).find("Test List"), std::string::npos);
  }
  EXPECT_EQ(data.ReadFile("QEB~STU.DAT").size(), 58u);
  EXPECT_EQ(data.ReadFile("QEB~KEY.FIL"), keysAfter);  // a known student adds nothing
}

TEST(ProgramScenarioTest, ANameTooLongIsRefusedAndAskedAgain) {
  ScratchDir data;
  WriteCourse(data, 1);
  ProgramRun run(data.path(), data.path());
  RunOutcome out =
      run.Run(std::string(kPastWelcome) + "elizabeth<CR>lee<CR><SNAP:too_long> <SNAP:again><ESC> ");
  ASSERT_FALSE(run.scriptRanOut) << platform::ScreenChars(run.Screen());
  EXPECT_EQ(out.exitCode, 0);
  // The refusal (drawn by the sign-on's golden) inside the frame, then the first prompt again.
  EXPECT_NE(platform::ScreenRow(run.Snapshot("too_long"), 21).find("Sorry, ELIZABETH LEE is too long."),
            std::string::npos);
  ExpectFrameOfWelcome(run.Snapshot("too_long"), run.Snapshot("welcome"));
  EXPECT_EQ(platform::ScreenRow(run.Snapshot("too_long"), 2),
            platform::ScreenRow(run.Snapshot("welcome"), 2));
  EXPECT_NE(platform::ScreenChars(run.Snapshot("again")).find("Enter your FIRST name:"), std::string::npos);
}

TEST(ProgramScenarioTest, AnEmptyLastNameEndsTheProgramWithTheClosingText) {
  ScratchDir data;
  WriteCourse(data, 1);
  ProgramRun run(data.path(), data.path());
  RunOutcome out = run.Run(std::string(kPastWelcome) + "ann<CR><CR><SNAP:closing> ");
  ASSERT_FALSE(run.scriptRanOut);
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_NE(platform::ScreenChars(run.Snapshot("closing")).find("Thank you for practising."),
            std::string::npos);
  EXPECT_FALSE(data.Exists("QEB~STU.DAT") && data.ReadFile("QEB~STU.DAT").size() > 0);
}

TEST(ProgramScenarioTest, ElevenTestsGiveTwoCourseMenusThatPageIntoEachOther) {
  ScratchDir data;
  WriteCourse(data, 11);
  ProgramRun run(data.path(), data.path());
  // M moves to the next-menu item, RETURN pages.
  RunOutcome out =
      run.Run(std::string(kPastWelcome) +
              "ann<CR>lee<CR>y<CR><SNAP:menu1>m<CR><SNAP:menu2>m<CR><SNAP:menu1_again><ESC><CR><ESC> ");
  ASSERT_FALSE(run.scriptRanOut) << platform::ScreenChars(run.Screen());
  EXPECT_EQ(out.exitCode, 0);
  // The menus themselves have goldens where they are drawn; here: which follows which.
  const std::string menu1 = platform::ScreenChars(run.Snapshot("menu1"));
  const std::string menu2 = platform::ScreenChars(run.Snapshot("menu2"));
  const std::string again = platform::ScreenChars(run.Snapshot("menu1_again"));
  EXPECT_NE(menu1.find("Test List 1"), std::string::npos);
  EXPECT_NE(menu1.find("J - Geography 10"), std::string::npos);
  EXPECT_NE(menu2.find("Test List 2"), std::string::npos);
  EXPECT_NE(menu2.find("A - Geography 11"), std::string::npos);
  EXPECT_EQ(menu2.find("Geography 10"), std::string::npos) << "the wider first menu is cleared";
  EXPECT_EQ(again, menu1);
  ExpectFrameOfWelcome(run.Snapshot("menu2"), run.Snapshot("welcome"));
}

TEST(ProgramScenarioTest, DebugWritesTheLogInTheStartDirectoryWithTheMenuDump) {
  ScratchDir data, start;
  WriteCourse(data, 2);
  ProgramRun run(start.path(), data.path());
  RunOutcome out =
      run.Run(std::string(kPastWelcome) + "ann<CR>lee<CR>y<CR><ESC><CR><ESC> ", {"debug", "extra"});
  ASSERT_FALSE(run.scriptRanOut) << platform::ScreenChars(run.Screen());
  EXPECT_EQ(out.exitCode, 0);
  ASSERT_TRUE(start.Exists("DEBUG.TXT"));
  std::string log = start.ReadFile("DEBUG.TXT");
  EXPECT_EQ(log.rfind("Number of Course Menus: 1\r\n\r\nDESCRIPTION:       Course Menu\r\n", 0), 0u) << log;
  EXPECT_NE(log.find("    Title:         Test List\r\n"), std::string::npos);
  EXPECT_NE(log.find("      B - Geography 2 "), std::string::npos);
  EXPECT_FALSE(data.Exists("DEBUG.TXT"));
  // The run ends back in the start directory.
  EXPECT_EQ(run.hm.machine.files.CurrentDirectory(), start.path());
}

TEST(ProgramScenarioTest, ThirtyOneTestsEndInTheFatalErrorReport) {
  ScratchDir data;
  WriteCourse(data, 31);
  ProgramRun run(data.path(), data.path());
  RunOutcome out = run.Run(std::string(kPastWelcome) + "ann<CR>lee<CR>y<CR>");
  ASSERT_FALSE(run.scriptRanOut) << platform::ScreenChars(run.Screen());
  EXPECT_EQ(out.exitCode, 0);
  // The report itself has its golden where the course menus are built.
  EXPECT_EQ(platform::ScreenRow(run.Screen(), 3).substr(0, 38), "Course Menus exceeded the maximum of 3");
}

TEST(ProgramScenarioTest, TheProgramDirectoryKeepsTheCaseOfThePath) {
  ScratchDir root;
  WriteCourse(root, 1, true, "Course");
  WriteCourse(root, 2, true, "COURSE");  // another course whose name differs only in case
  ProgramRun run(root.path(), root.PathOf("Course"));
  RunOutcome out = run.Run(std::string(kPastWelcome) + "ann<CR>lee<CR>y<CR><SNAP:menu><ESC><CR><ESC> ");
  ASSERT_FALSE(run.scriptRanOut) << platform::ScreenChars(run.Screen());
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_EQ(platform::ScreenChars(run.Snapshot("menu")).find("Geography 2"), std::string::npos);
  EXPECT_TRUE(root.Exists("Course/QEB~STU.DAT"));
  EXPECT_FALSE(root.Exists("COURSE/QEB~STU.DAT"));
}

TEST(ProgramScenarioTest, OtherParametersAreRefused) {
  for (const char* param : {"DEBUGX", "/?"}) {
    ScratchDir data, start;
    WriteCourse(data, 1);
    start.WriteFile("TAMB.TXT", "#CLOSING#1\r\nBye from the start directory.\r\n#END#\r\n");
    ProgramRun run(start.path(), data.path());
    RunOutcome out = run.Run("<SNAP:refused> ", {param});
    ASSERT_FALSE(run.scriptRanOut) << param;
    EXPECT_EQ(out.exitCode, 0);
    std::string shown = platform::ScreenChars(run.Snapshot("refused"));
    EXPECT_NE(shown.find("No parameters allowed."), std::string::npos) << param;
    EXPECT_NE(shown.find("Bye from the start directory."), std::string::npos) << param;
    EXPECT_FALSE(start.Exists("DEBUG.TXT"));
  }
}

TEST(ProgramScenarioTest, MissingPrescriptionCodesAreAnnouncedOnce) {
  ScratchDir data;
  WriteCourse(data, 1, /*prescriptions=*/false);
  ProgramRun run(data.path(), data.path());
  RunOutcome out = run.Run(std::string(kPastWelcome) + "<SNAP:no_prescriptions> <ESC> ");
  ASSERT_FALSE(run.scriptRanOut);
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_NE(platform::ScreenRow(run.Snapshot("no_prescriptions"), 23)
                .find(" Prescriptions are not available.  Press any key to continue ..."),
            std::string::npos);
}

TEST(ProgramScenarioTest, AMissingItemIndexEndsTheRunWithTheIoErrorReport) {
  ScratchDir data;
  WriteCourse(data, 1);
  ASSERT_EQ(std::remove(data.PathOf("QEB~IDX.FIL").c_str()), 0);
  ProgramRun run(data.path(), data.path());
  RunOutcome out = run.Run(kPastWelcome);
  ASSERT_FALSE(run.scriptRanOut);
  EXPECT_EQ(out.exitCode, platform::kFileNotFound);
  EXPECT_EQ(out.report, "I/O error 2 (file not found) opening QEB~IDX.FIL");
  EXPECT_EQ(out.hints.size(), 2u);
  EXPECT_NE(platform::ScreenChars(run.Screen()).find(out.report), std::string::npos);
}

// Started directly rather than through a QEB link in a data directory: the
// run says where it looked and how to start it, before anything is drawn,
// and leaves the directories as they were (no lock file, no bank list).
TEST(ProgramScenarioTest, AProgramWithoutDataSaysWhereItLookedAndHowItFindsItsData) {
  ScratchDir start, binaries;
  binaries.WriteFile("qeb", "the program file");
  for (const std::vector<std::string>& params : {std::vector<std::string>{}, {"DEBUG"}}) {
    ProgramRun run(start.path(), binaries.path());
    run.hm.machine.programPath = binaries.path() + "/qeb";
    RunOutcome out = run.Run("", params);
    ASSERT_FALSE(run.scriptRanOut);
    EXPECT_EQ(out.exitCode, platform::kFileNotFound);
    EXPECT_EQ(out.report, "The data were looked for in " + binaries.path() + ", which holds no course.");
    ASSERT_EQ(out.hints.size(), 2u);
    EXPECT_EQ(out.hints[0], "The program uses the directory of the QEB link it is started by (man qeb).");
    EXPECT_EQ(out.hints[1], "For a data directory that qeb-make wrote: ln -s " + binaries.path() +
                                "/qeb DIR/QEB, then start DIR/QEB.");
    EXPECT_EQ(platform::ScreenChars(run.Screen()).find_first_not_of(" \n"), std::string::npos)
        << "no frame is drawn";
    for (const ScratchDir* dir : {&start, &binaries}) {
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(dir->path()))
        names.push_back(entry.path().filename().string());
      EXPECT_EQ(names, dir == &binaries ? std::vector<std::string>{"qeb"} : std::vector<std::string>{});
    }
  }
}

// A course with a file missing is damaged, not absent: the run opens what
// it has and reports the missing file.
TEST(ProgramScenarioTest, ACourseWithoutItsWordTableIsReportedAsDamaged) {
  ScratchDir data;
  WriteCourse(data, 1);
  ASSERT_EQ(std::remove(data.PathOf("WordTable.Fil").c_str()), 0);
  ProgramRun run(data.path(), data.path());
  RunOutcome out = run.Run(kPastWelcome);
  EXPECT_EQ(out.report, "I/O error 2 (file not found) opening WordTable.Fil");
  ASSERT_EQ(out.hints.size(), 2u);
  EXPECT_EQ(out.hints[0], "The data were looked for in " + data.path() + ".");
  EXPECT_EQ(out.hints[1], "The program uses the directory of the QEB link it is started by (man qeb).");
}

// A classroom directory whose group and mode were never set: the student
// learns which file in which directory, and what the teacher sets. The lock
// file may be there, made by the teacher's own run, or not yet.
TEST(ProgramScenarioTest, AStudentWhoMayNotWriteTheDataIsToldWhatTheTeacherSets) {
  struct Case {
    int failedOpen;  // which open of the lock file the system refuses
    const char* operation;
    std::string hint;
    std::string file = "QEB~LCK.DAT";
  };
  ScratchDir data;
  WriteCourse(data, 1);
  data.WriteFile("QEB~STU.DAT", "");  // as a first student's run leaves it
  const Case cases[] = {
      {1, "opening", "QEB~LCK.DAT in " + data.path() + " cannot be opened for writing"},
      {2, "creating", "QEB~LCK.DAT cannot be created in " + data.path()},
      {1, "opening", "QEB~STU.DAT in " + data.path() + " cannot be opened for writing", "QEB~STU.DAT"},
  };
  for (const Case& c : cases) {
    ProgramRun run(data.path(), data.path());
    int opens = 0;
    run.hm.machine.files.SetFaultHook([&](const platform::FileOp& op) {
      const bool refused =
          op.kind == platform::FileOpKind::kOpen && op.name == c.file && ++opens == c.failedOpen;
      return refused ? platform::kAccessDenied : 0;
    });
    RunOutcome out = run.Run(kPastWelcome);
    ASSERT_FALSE(run.scriptRanOut);
    EXPECT_EQ(out.exitCode, platform::kAccessDenied);
    EXPECT_EQ(out.report, std::string("I/O error 5 (file access denied) ") + c.operation + " " + c.file);
    // Told before the welcome page, which would only promise a run.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(run.Row(row).find("Welcome"), std::string::npos) << row;
    ASSERT_EQ(out.hints.size(), 2u);
    EXPECT_EQ(out.hints[0], c.hint +
                                ": every student's account must be able to write all the files of that "
                                "directory.");
    EXPECT_NE(out.hints[1].find("chgrp students " + data.path() + " && chmod 2755 " + data.path() +
                                " && qeb-class complete " + data.path()),
              std::string::npos)
        << out.hints[1];
    EXPECT_NE(out.hints[1].find("man qeb"), std::string::npos) << out.hints[1];
  }
}

// What the terminal shows below the command once the screen is gone: no
// line runs past 80 columns and no word is cut, however long the path.
TEST(ProgramScenarioTest, TheReportIsWrappedBetweenWords) {
  const std::string deep = "/srv/" + std::string(90, 'x') + "/geography";
  const RunOutcome outcomes[] = {
      {2,
       "The data were looked for in /usr/bin, which holds no course.",
       {"The program uses the directory of the QEB link it is started by (man qeb).",
        "With the students in the group students, the teacher sets it once (see man qeb): chgrp -R students "
        "/srv/qeb/geography && chmod 2775 /srv/qeb/geography && chmod g+rw /srv/qeb/geography/*"}},
      {2, "The data were looked for in " + deep + ", which holds no course.", {}},
      {5, "", {"a b"}},
  };
  const std::size_t lineCounts[] = {5, 3, 1};
  for (std::size_t n = 0; n < std::size(outcomes); ++n) {
    const RunOutcome& outcome = outcomes[n];
    const std::vector<std::string> lines = ReportLines(outcome);
    EXPECT_EQ(lines.size(), lineCounts[n]) << outcome.report;
    std::string words = outcome.report, joined;
    for (const std::string& text : outcome.hints) words += (words.empty() ? "" : " ") + text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const bool alone = lines[i].find(deep) != std::string::npos;  // too long for any line
      EXPECT_TRUE(lines[i].size() <= 79 || alone) << lines[i];
      EXPECT_EQ(lines[i].rfind(lines[i][0] == 'q' ? "qeb: " : "     ", 0), 0u) << lines[i];
      joined += (joined.empty() ? "" : " ") + lines[i].substr(5);
    }
    EXPECT_EQ(joined, words);
  }
}

TEST(ProgramScenarioTest, AWordTableOneByteShortEndsTheRunWithTheIoErrorReport) {
  ScratchDir data;
  WriteCourse(data, 1);
  std::string table = data.ReadFile("WordTable.Fil");
  data.WriteFile("WordTable.Fil", table.substr(0, 1919));
  ProgramRun run(data.path(), data.path());
  RunOutcome out = run.Run(kPastWelcome);
  ASSERT_FALSE(run.scriptRanOut);
  EXPECT_EQ(out.exitCode, platform::kReadPastEnd);
}

TEST(ProgramScenarioTest, ADebugLogThatCannotBeCreatedIsAnnouncedAndTheRunGoesOn) {
  ScratchDir data, start;
  WriteCourse(data, 1);
  start.MakeDir("DEBUG.TXT");  // a directory in its place: the log cannot be created
  ProgramRun run(start.path(), data.path());
  RunOutcome out =
      run.Run(std::string(kPastWelcome) + "<SNAP:no_log> ann<CR>lee<CR>y<CR><ESC><CR><ESC> ", {"DEBUG"});
  ASSERT_FALSE(run.scriptRanOut) << platform::ScreenChars(run.Screen());
  EXPECT_EQ(out.exitCode, 0);
  // The notice fits the status line: the frame around it stays whole.
  EXPECT_EQ(platform::ScreenRow(run.Snapshot("no_log"), 23),
            "█ DEBUG.TXT cannot be created; no debug log.  Press any key to continue ...    █");
  EXPECT_EQ(platform::ScreenRow(run.Snapshot("no_log"), 24),
            platform::ScreenRow(run.Snapshot("welcome"), 24));
  EXPECT_EQ(data.ReadFile("QEB~STU.DAT").size(), 58u);  // the student was still added
}

// A keyboard that fails as a fault of the program would, or as the
// terminal does when a signal arrives.
template <typename Fault>
struct FailingKeyboard : platform::Keyboard {
  explicit FailingKeyboard(Fault f) : fault(f) {}
  bool KeyPressed() override { return false; }
  std::uint8_t ReadKey() override { throw fault; }
  Fault fault;
};

TEST(ProgramScenarioTest, AnyOtherExceptionStillEndsTheRunWithAReport) {
  ScratchDir data;
  WriteCourse(data, 1);
  ProgramRun run(data.path(), data.path());
  FailingKeyboard keys(std::out_of_range("array::at"));
  run.hm.machine.keyboard = &keys;
  const RunOutcome out = run.Run("");
  EXPECT_EQ(out.exitCode, kInternalError);
  EXPECT_EQ(out.report, "Internal error: array::at");
  EXPECT_NE(platform::ScreenChars(run.Screen()).find(out.report), std::string::npos);
}

TEST(ProgramScenarioTest, ASignalFromTheTerminalPassesThroughTheRun) {
  ScratchDir data;
  WriteCourse(data, 1);
  ProgramRun run(data.path(), data.path());
  FailingKeyboard keys(platform::TerminalSignal{SIGTERM});
  run.hm.machine.keyboard = &keys;
  EXPECT_THROW(run.Run(""), platform::TerminalSignal);
}

}  // namespace
}  // namespace qeb::program

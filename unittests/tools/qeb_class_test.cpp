// qeb-class: a new term on classes written with the program's own record
// packing and on the files whole runs of the program leave behind, the
// archive stopped after every change it makes, and its refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "class/class_archive.h"
#include "class/new_term.h"
#include "program/quiz_fixture.h"
#include "storage/directory_lock.h"
#include "students/question_versions.h"
#include "students/response_walk.h"
#include "students/student_state.h"
#include "students/test_details.h"
#include "support/class_builder.h"
#include "support/program_run.h"
#include "support/programs_present.h"
#include "support/scratch_dir.h"
#include "support/stopped_machine.h"
#include "support/tool_run.h"

namespace qeb::class_tool {
namespace {

namespace fs = std::filesystem;
using support::ScratchDir;

// From the results bar to the end of the run.
const std::string kLeave = "<ESC><CR><ESC><CR><ESC><CR><ESC><CR><ESC> ";

void RunProgramOn(const std::string& dir, const std::string& script) {
  support::ProgramRun run(dir, dir);
  program::KeepItemOrder(run.hm.random, 3);
  const RunOutcome outcome = run.Run(script);
  ASSERT_FALSE(run.scriptRanOut) << platform::ScreenChars(run.Screen());
  ASSERT_EQ(outcome.exitCode, 0);
}

struct Outcome {
  int exitCode;
  std::string out, err;
};

Outcome Archive(platform::FileSystem& disk, const std::string& data, const std::string& archive,
                int keepLast) {
  std::ostringstream out, err;
  const int code = ArchiveClass(disk, {data, archive, keepLast}, out, err);
  return {code, out.str(), err.str()};
}

Outcome Archive(const ScratchDir& scratch, const std::string& data, const std::string& archive,
                int keepLast = 0) {
  platform::FileSystem disk(scratch.path());
  return Archive(disk, data, archive, keepLast);
}

// The records of one of the students' files of the directory sub.
template <typename Bytes, typename Record>
std::vector<Record> RecordsOf(const ScratchDir& dir, const std::string& sub, const char* name,
                              Record (*unpack)(const Bytes&)) {
  const std::string bytes = dir.ReadFile((fs::path(sub) / name).string());
  std::vector<Record> records;
  for (std::size_t at = 0; at + Bytes().size() <= bytes.size(); at += Bytes().size()) {
    Bytes record{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), record.size(), record.begin());
    records.push_back(unpack(record));
  }
  return records;
}

std::vector<students::StudentRecord> Students(const ScratchDir& dir, const std::string& sub) {
  return RecordsOf(dir, sub, students::kStudentFileName, &students::UnpackStudent);
}

std::vector<students::ResponseRecord> Responses(const ScratchDir& dir, const std::string& sub) {
  return RecordsOf(dir, sub, students::kResponseFileName, &students::UnpackResponse);
}

// A student's chain, record numbers in link order, walked from FirstResponse.
std::vector<std::int16_t> Chain(const std::vector<students::ResponseRecord>& responses,
                                const students::StudentRecord& student) {
  std::vector<std::int16_t> chain;
  for (std::int16_t r = student.FirstResponse; r != students::kNoRecord && chain.size() <= responses.size();
       r = responses[static_cast<std::size_t>(r)].NextRecord)
    chain.push_back(r);
  return chain;
}

// The records of a chain as what they hold: section, question base, answers.
std::vector<std::string> Held(const std::vector<students::ResponseRecord>& responses,
                              const std::vector<std::int16_t>& chain) {
  std::vector<std::string> held;
  for (std::int16_t r : chain) {
    const students::ResponseRecord& record = responses[static_cast<std::size_t>(r)];
    held.push_back(record.SectionKey + "@" + std::to_string(record.QuestionBase) + ":" +
                   std::string(record.Answers.begin(), record.Answers.end()));
  }
  return held;
}

support::ToolRun Check(const ScratchDir& scratch, const std::string& dir) {
  return support::RunTool("qeb-dump", scratch, {"check", dir});
}

// The problems qeb-dump check finds, but the question the quiz lacks on
// purpose; the lines of how full the files are left out.
std::vector<std::string> Problems(const support::ToolRun& check) {
  std::vector<std::string> problems;
  std::istringstream lines(check.out);
  for (std::string line; std::getline(lines, line);)
    if (line != "section \"c4\": question key \"qgone\" not found" && line.rfind("student file: ", 0) != 0 &&
        line.rfind("response file: ", 0) != 0 && line.find("no problems found") == std::string::npos)
      problems.push_back(line);
  return problems;
}

// The rows of qeb-results' CSV without its header, each cut after the
// percentage.
std::vector<std::string> Rows(const std::string& csv) {
  std::vector<std::string> rows;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::size_t end = 0;
    for (int field = 0; field < 9 && end != std::string::npos; ++field)
      end = line.find(',', end + (field > 0));
    rows.push_back(line.substr(0, end));
  }
  return rows;
}

// Every file of a directory but the lock file, which the first program to
// lock it makes.
std::map<std::string, std::string> DataFiles(const ScratchDir& dir, const std::string& sub) {
  auto files = dir.FilesIn(sub);
  files.erase(storage::kLockFileName);
  return files;
}

// Archived, then a new test taken: the live directory reports only the new
// test, the archive (a data directory of its own) the old ones, and its
// exports say what qeb-results says of it.
TEST(QebClass, AfterTheArchiveANewTestIsSavedAndReportedAlone) {
  ScratchDir scratch;
  ScratchDir live;
  const std::string data = live.path();
  program::WriteQuiz(live);
  RunProgramOn(data, "<SNAP:w> ann<CR>lee<CR>y<CR><CR><CR>a<CR>a<CR>b<CR>c<CR>" + kLeave);
  RunProgramOn(data, "<SNAP:w> bob<CR>roy<CR>y<CR><CR><CR>a<CR>b<CR>b<CR>c<CR>" + kLeave);
  const std::string old = support::RunTool("qeb-results", scratch, {data}).out;

  const support::ToolRun archived =
      support::RunTool("qeb-class", scratch, {"archive", data, scratch.PathOf("term1")});
  ASSERT_EQ(archived.exitCode, 0) << archived.err;
  EXPECT_EQ(archived.err, "");
  RunProgramOn(data, "<SNAP:w> ann<CR>lee<CR><CR><CR>a<CR>c<CR>b<CR>c<CR>" + kLeave);

  EXPECT_EQ(Rows(support::RunTool("qeb-results", scratch, {data}).out),
            std::vector<std::string>{"LEE,ANN,Quiz,Three capitals,c1,1,3,2,66"});
  EXPECT_EQ(Rows(old), (std::vector<std::string>{"LEE,ANN,Quiz,Three capitals,c1,1,3,3,100",
                                                 "ROY,BOB,Quiz,Three capitals,c1,1,3,2,66"}));
  EXPECT_EQ(support::RunTool("qeb-results", scratch, {scratch.PathOf("term1")}).out, old);
  EXPECT_EQ(scratch.ReadFile("term1/results.csv"), old);
  EXPECT_EQ(scratch.ReadFile("term1/results.json"),
            support::RunTool("qeb-results", scratch, {"--format", "json", scratch.PathOf("term1")}).out);
  EXPECT_NE(scratch.ReadFile("term1/class-report.html").find("ROY"), std::string::npos);
  for (const std::string& dir : {data, scratch.PathOf("term1")})
    EXPECT_EQ(Problems(Check(scratch, dir)), std::vector<std::string>{}) << dir;
}

// ANN's tests of two sections interleave, one of them of two records; BOB
// has one section, CAROL nothing. Every test has its details but ANN's
// third, whose entry is left blank.
std::vector<support::StudentPlan> Class() {
  return {{"ANN LEE",
           std::nullopt,
           {{"c1", "1"}, {"c2", "1A"}, {"c1", "A"}, {"c1", std::string(70, '1')}, {"c2", "11"}}},
          {"BOB ROY", std::nullopt, {{"c1", "2"}, {"c1", "B"}, {"c1", "3"}}},
          {"CAROL KING", std::nullopt, {}}};
}

std::optional<students::TestDetails> DetailsOf(std::size_t student, std::size_t test) {
  if (student == 0 && test == 2) return std::nullopt;
  students::TestDetails details;
  details.Started = 1'780'000'000 + static_cast<std::int64_t>(100 * student + 10 * test);
  details.Saved = details.Started + 60;
  details.Account = "pupil" + std::to_string(student);
  return details;
}

// Each student's last N tests of each section stay, in the order they were
// saved, renumbered in the order of the file and linked anew; each kept
// record takes its details along; the archive is the directory as it was.
TEST(QebClass, KeepsEachStudentsLastTestsOfEachSection) {
  struct Case {
    int keep;
    std::vector<std::vector<std::size_t>> tests;  // each student's tests kept, by plan index
  };
  const std::vector<Case> cases = {{0, {{}, {}, {}}},
                                   {1, {{3, 4}, {2}, {}}},
                                   {2, {{1, 2, 3, 4}, {1, 2}, {}}},
                                   {5, {{0, 1, 2, 3, 4}, {0, 1, 2}, {}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("--keep-last " + std::to_string(c.keep));
    ScratchDir scratch;
    ScratchDir live;
    program::WriteQuiz(live);
    const support::WrittenChains chains = support::WriteClass(live.path(), Class(), DetailsOf);
    students::SectionVersion version;
    version.sectionFingerprint = 7;
    version.questions = {{11, 12, 'B', {1, 2, 3, 4}}};
    const std::string versions = students::PackVersion(version);
    live.WriteFile("QEB~VER.DAT", versions);
    const auto before = DataFiles(live, "");
    const auto oldResponses = Responses(live, "");
    students::DetailsFile oldDetails;
    {
      platform::FileSystem files(live.path());
      oldDetails.Read(files);
    }

    // The preview reads what the archive then does, and writes nothing.
    platform::FileSystem disk(scratch.path());
    const ArchiveResult preview = PreviewArchive(disk, {live.path(), "archive", c.keep});
    ASSERT_EQ(preview.status, ArchiveStatus::kPreviewed) << preview.message;
    EXPECT_EQ(DataFiles(live, ""), before);
    EXPECT_FALSE(scratch.Exists("archive"));

    const Outcome o = Archive(scratch, live.path(), "archive", c.keep);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(DataFiles(scratch, "archive").count("results.csv"), 1u);
    auto archived = DataFiles(scratch, "archive");
    for (const char* name : {kArchiveCsvName, kArchiveJsonName, kArchiveReportName}) archived.erase(name);
    EXPECT_EQ(archived, before) << "the archive holds the directory as it was";
    EXPECT_EQ(live.ReadFile("QEB~VER.DAT"), versions);

    const auto students = Students(live, "");
    const auto responses = Responses(live, "");
    students::DetailsFile details;
    {
      platform::FileSystem files(live.path());
      details.Read(files);
    }
    std::size_t keptRecords = 0;
    for (std::size_t s = 0; s < c.tests.size(); ++s) {
      SCOPED_TRACE(students[s].Name);
      // The records each kept test had, in chain order.
      const std::vector<support::StudentPlan> plan = Class();
      std::vector<std::int16_t> expected;
      std::size_t at = 0;
      for (std::size_t t = 0; t < plan[s].tests.size(); ++t) {
        const std::size_t records = (plan[s].tests[t].answers.size() + 65) / 66;
        if (std::find(c.tests[s].begin(), c.tests[s].end(), t) != c.tests[s].end())
          for (std::size_t r = 0; r < records; ++r) expected.push_back(chains[s][at + r]);
        at += records;
      }
      const std::vector<std::int16_t> chain = Chain(responses, students[s]);
      EXPECT_EQ(Held(responses, chain), Held(oldResponses, expected));
      EXPECT_EQ(students[s].LastResponse, chain.empty() ? students::kNoRecord : chain.back());
      for (std::size_t i = 0; i < chain.size(); ++i) {
        const students::ResponseRecord& record = responses[static_cast<std::size_t>(chain[i])];
        EXPECT_EQ(details.For(chain[i], record),
                  oldDetails.For(expected[i], oldResponses[static_cast<std::size_t>(expected[i])]))
            << "record " << chain[i];
      }
      keptRecords += chain.size();
    }
    EXPECT_EQ(responses.size(), keptRecords) << "no record is left outside a chain";
    std::size_t keptTests = 0;
    for (const auto& tests : c.tests) keptTests += tests.size();
    EXPECT_EQ(preview.preview.students, 3u);
    EXPECT_EQ(preview.preview.savedTests, 8u);
    EXPECT_EQ(preview.preview.keptTests, keptTests);
    EXPECT_EQ(preview.preview.keptRecords, keptRecords);
    EXPECT_EQ(preview.preview.files.size(), archived.size()) << "every file the archive holds";
    EXPECT_EQ(Problems(Check(scratch, live.path())), std::vector<std::string>{});
  }
}

// A details file shorter than the response file stays shorter: the kept
// records past its end have no entry, and nothing is an error; a directory
// without one gets an empty one, as a program's first save would make it:
// the kept tests' details stay unknown.
TEST(QebClass, AShortOrMissingDetailsFileStaysSo) {
  ScratchDir scratch;
  ScratchDir live;
  program::WriteQuiz(live);
  support::WriteClass(live.path(), Class(), DetailsOf);
  // Entries for records 0 to 2 only: the first tests of ANN and BOB, and
  // ANN's second.
  const std::string details = live.ReadFile("QEB~DET.DAT");
  live.WriteFile("QEB~DET.DAT", details.substr(0, 3 * 64));
  const Outcome o = Archive(scratch, live.path(), "short", 2);
  ASSERT_EQ(o.exitCode, 0) << o.err;
  // The first tests are not kept; the new record 0 is old record 2, the
  // last that had an entry.
  EXPECT_EQ(live.ReadFile("QEB~DET.DAT"), details.substr(2 * 64, 64));
  EXPECT_EQ(Problems(Check(scratch, live.path())), std::vector<std::string>{});

  fs::remove(live.PathOf("QEB~DET.DAT"));
  ASSERT_EQ(Archive(scratch, live.path(), "none", 1).exitCode, 0);
  EXPECT_EQ(live.ReadFile("QEB~DET.DAT"), "");
}

// The archive stopped after its n-th change to the disk, for every n, the
// program killed there or the power cut: the live directory holds the old
// tests or the new term, file for file, and checks clean; a directory of
// the archive's name is the whole archive.
TEST(QebClass, AnArchiveStoppedAnywhereLeavesTheOldTestsOrTheNewTerm) {
  ScratchDir scratch;
  ScratchDir old;
  program::WriteQuiz(old);
  support::WriteClass(old.path(), Class(), DetailsOf);
  const auto before = DataFiles(old, "");
  fs::copy(old.path(), scratch.PathOf("new"), fs::copy_options::recursive);
  ASSERT_EQ(Archive(scratch, "new", "whole", 1).exitCode, 0);
  const auto after = DataFiles(scratch, "new");
  auto whole = DataFiles(scratch, "whole");
  whole.erase(kArchiveReportName);  // it says when it was made
  ASSERT_NE(before, after);

  for (const support::SwitchOff& way : support::WaysToSwitchOff(1)) {
    SCOPED_TRACE(way.name);
    bool stopped = true;
    int sawOld = 0;
    int sawNew = 0;
    for (int allowed = 0; stopped; ++allowed) {
      ASSERT_LT(allowed, 2000) << "the archive never finished";
      SCOPED_TRACE("stopped after " + std::to_string(allowed) + " changes");
      const std::string run = "run" + std::to_string(allowed);
      const std::string archive = "arch" + std::to_string(allowed);
      fs::copy(old.path(), scratch.PathOf(run), fs::copy_options::recursive);
      Outcome o{};
      stopped = support::RunSwitchedOff(scratch.path(), way, allowed, [&](platform::FileSystem& disk) {
        o = Archive(disk, run, archive, 1);
      });
      support::OpenAsTheNextProgram(scratch.PathOf(run));
      const auto now = DataFiles(scratch, run);
      EXPECT_TRUE(now == before || now == after);
      sawOld += now == before;
      sawNew += now == after;
      if (scratch.Exists(archive)) {
        auto made = DataFiles(scratch, archive);
        EXPECT_EQ(made.erase(kArchiveReportName), 1u);
        EXPECT_EQ(made, whole);
      } else {
        EXPECT_TRUE(now == before) << "the tests leave only once the archive is there";
      }
      EXPECT_EQ(Problems(Check(scratch, scratch.PathOf(run))), std::vector<std::string>{});
      if (!stopped) {
        EXPECT_EQ(o.exitCode, 0) << o.err;
      }
      fs::remove_all(scratch.PathOf(run));
      fs::remove_all(scratch.PathOf(archive));
    }
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 1);  // stopped after the commit, and not stopped at all
  }
}

// While a program has the directory open, or when the archive's name is
// taken, nothing is written anywhere.
TEST(QebClass, RefusesWhileAProgramRunsAndOverAnExistingArchive) {
  ScratchDir scratch;
  ScratchDir live;
  program::WriteQuiz(live);
  support::WriteClass(live.path(), Class(), DetailsOf);
  const auto before = DataFiles(live, "");
  {
    platform::FileSystem files(live.path());
    storage::DirectoryLock program(files);
    program.DeclarePresence();
    const Outcome o = Archive(scratch, live.path(), "archive");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("in use by a running qeb program"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("run qeb-class again (nothing was changed)"), std::string::npos) << o.err;
    EXPECT_FALSE(scratch.Exists("archive"));
  }
  scratch.MakeDir("taken");
  scratch.WriteFile("taken/note.txt", "last year's");
  for (const char* name : {"taken", "taken/note.txt"}) {
    const Outcome o = Archive(scratch, live.path(), name);
    EXPECT_EQ(o.exitCode, 2) << name;
    EXPECT_NE(o.err.find("exists; an archive is never written over"), std::string::npos) << o.err;
  }
  EXPECT_EQ(scratch.ReadFile("taken/note.txt"), "last year's");
  EXPECT_EQ(Archive(scratch, live.path(), live.PathOf("inside")).exitCode, 2);
  EXPECT_EQ(DataFiles(live, ""), before);
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(scratch.path())) entries.push_back(entry.path().filename());
  EXPECT_EQ(entries, std::vector<std::string>{"taken"}) << "no working directory is left";
}

// Status: the figures a teacher decides on, in order, and the warning from
// 80 % on stderr; it changes nothing.
TEST(QebClass, StatusTellsHowFullHowOldAndWhoUsesTheDirectory) {
  ScratchDir scratch;
  ScratchDir live;
  program::WriteQuiz(live);
  support::WriteClass(live.path(), Class(), DetailsOf);
  const auto before = DataFiles(live, "");
  const support::ToolRun status = support::RunTool("qeb-class", scratch, {"status", live.path()});
  EXPECT_EQ(status.exitCode, 0) << status.err;
  // CAROL KING has no saved tests: she is no student of the status.
  const std::vector<std::string> lines = {"students: 2\n",
                                          "saved tests: 8\n",
                                          "student file: 3 of 32,767 records, 0 %\n",
                                          "response file: 9 of 32,767 records, 0 %\n",
                                          "oldest saved test: ",
                                          "newest saved test: ",
                                          "  (dates known for 7 of 8 tests)\n",
                                          "programs using it: none\n",
                                          "left behind: nothing\n"};
  std::size_t at = 0;
  for (const std::string& line : lines) {
    const std::size_t found = status.out.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << status.out;
    if (found != std::string::npos) at = found + line.size();
  }
  EXPECT_EQ(DataFiles(live, ""), before);

  // Nearly full: a response file of 26,214 records warns.
  live.WriteFile("QEB~RSP.DAT", live.ReadFile("QEB~RSP.DAT") +
                                    std::string((26214 - 9) * students::kResponseRecordSize, '\0'));
  const support::ToolRun full = support::RunTool("qeb-class", scratch, {"status", live.path()});
  EXPECT_NE(full.out.find("response file: 26,214 of 32,767 records, 80 %\n"), std::string::npos) << full.out;
  EXPECT_NE(full.err.find("qeb-class: warning: the response file is 80 % full"), std::string::npos)
      << full.err;

  EXPECT_EQ(support::RunTool("qeb-class", scratch, {}).exitCode, 2);
  EXPECT_EQ(support::RunTool("qeb-class", scratch, {"archive", live.path()}).exitCode, 2);
  EXPECT_EQ(support::RunTool("qeb-class", scratch, {"status", scratch.PathOf("nowhere")}).exitCode, 3);
  const support::ToolRun version = support::RunTool("qeb-class", scratch, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("qeb-class ", 0), 0u) << version.out;
  // The help says each rule once.
  const support::ToolRun help = support::RunTool("qeb-class", scratch, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  const std::string rule = "refuse while a program uses DATADIR";
  const std::size_t ruleAt = help.out.find(rule);
  ASSERT_NE(ruleAt, std::string::npos) << help.out;
  EXPECT_EQ(help.out.find("while a program uses DATADIR", ruleAt + rule.size()), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("archive never writes over an ARCHIVEDIR that exists"), std::string::npos)
      << help.out;
}

// Status names every program that uses the directory, as a refused change
// does, not only the one the lock happens to report.
TEST(QebClass, StatusNamesEveryProgramUsingTheDirectory) {
  ScratchDir scratch;
  ScratchDir live;
  program::WriteQuiz(live);
  support::WriteClass(live.path(), Class(), DetailsOf);
  support::ProgramsPresent programs(live.path(), 2);
  const support::ToolRun status = support::RunTool("qeb-class", scratch, {"status", live.path()});
  programs.End();
  EXPECT_EQ(status.exitCode, 0) << status.err;
  EXPECT_NE(status.out.find("programs using it: 2: process "), std::string::npos) << status.out;
  for (const pid_t program : programs.Processes())
    EXPECT_NE(status.out.find("process " + std::to_string(program)), std::string::npos) << status.out;
}

}  // namespace
}  // namespace qeb::class_tool

// qeb-class merge: a slipped name's tests joined onto the right name in the
// order they were saved, every tool reading the result; the merge stopped
// after every change it makes; its refusals. And the likely slips that
// qeb-class status lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "class/class_merge.h"
#include "class/name_slips.h"
#include "itemdb/key_file.h"
#include "program/quiz_fixture.h"
#include "shared/data_dir.h"
#include "storage/directory_lock.h"
#include "storage/rollback_journal.h"
#include "students/student_state.h"
#include "students/test_details.h"
#include "support/class_builder.h"
#include "support/scratch_dir.h"
#include "support/stopped_machine.h"
#include "support/tool_run.h"

namespace qeb::class_tool {
namespace {

namespace fs = std::filesystem;
using support::ScratchDir;

const std::string kRight = "DAN O'NEIL";
const std::string kSlip = "DAN OMNEIL";

// DAN O'NEIL's tests were saved at 100, 300 and 500 s; DAN OMNEIL's first
// test has no details (saved before they were kept), the others were saved
// at 200 and 400 s, the last of them two records long. ANN LEE's test lies
// among theirs in the file and is left alone.
std::vector<support::StudentPlan> Class() {
  return {{kRight, std::nullopt, {{"c1", "1"}, {"c1", "A"}, {"c2", "11"}}},
          {"ANN LEE", std::nullopt, {{"c1", "3"}}},
          {kSlip, std::nullopt, {{"c1", "2"}, {"c1", "B"}, {"c2", std::string(70, '1')}}}};
}

std::optional<students::TestDetails> DetailsOf(std::size_t student, std::size_t test) {
  static const std::map<std::pair<std::size_t, std::size_t>, std::int64_t> kSaved = {
      {{0, 0}, 100}, {{0, 1}, 300}, {{0, 2}, 500}, {{1, 0}, 250}, {{2, 1}, 200}, {{2, 2}, 400}};
  const auto saved = kSaved.find({student, test});
  if (saved == kSaved.end()) return std::nullopt;
  students::TestDetails details;
  details.Started = 1'780'000'000 + saved->second - 30;
  details.Saved = 1'780'000'000 + saved->second;
  details.Fingerprint = 1000 + 10 * student + test;
  details.Account = "pupil" + std::to_string(student);
  return details;
}

template <typename Bytes, typename Record>
std::vector<Record> RecordsOf(const std::string& bytes, Record (*unpack)(const Bytes&)) {
  std::vector<Record> records;
  for (std::size_t at = 0; at + Bytes().size() <= bytes.size(); at += Bytes().size()) {
    Bytes record{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), record.size(), record.begin());
    records.push_back(unpack(record));
  }
  return records;
}

// Every file of a directory but the engine's lock file and journal file
// (which stays, empty, after the first transaction).
std::map<std::string, std::string> DataFiles(const ScratchDir& dir, const std::string& sub) {
  auto files = dir.FilesIn(sub);
  files.erase(storage::kLockFileName);
  files.erase(storage::kJournalName);
  return files;
}

// What qeb-dump check finds, but the question the quiz lacks on purpose
// and the lines of how full the files are.
std::vector<std::string> Problems(const ScratchDir& scratch, const std::string& dir) {
  const support::ToolRun check = support::RunTool("qeb-dump", scratch, {"check", dir});
  std::vector<std::string> problems;
  std::istringstream lines(check.out);
  for (std::string line; std::getline(lines, line);)
    if (line != "section \"c4\": question key \"qgone\" not found" && line.rfind("student file: ", 0) != 0 &&
        line.rfind("response file: ", 0) != 0 && line.find("no problems found") == std::string::npos)
      problems.push_back(line);
  return problems;
}

struct Outcome {
  int exitCode;
  std::string out, err;
};

Outcome Merge(platform::FileSystem& disk, const MergeRequest& request) {
  std::ostringstream out, err;
  const int code = MergeStudents(disk, request, out, err);
  return {code, out.str(), err.str()};
}

Outcome Merge(const ScratchDir& scratch, const MergeRequest& request) {
  platform::FileSystem disk(scratch.path());
  return Merge(disk, request);
}

// The saved tests become DAN O'NEIL's, joined in the order they were
// saved (the undated one first, as older than any dated test); every
// record keeps its answers and its details (times, version, account) and
// now carries the right name; DAN OMNEIL keeps record and key, without
// tests; ANN LEE's record and chain are as they were. A dry run said so
// first and wrote nothing.
TEST(QebClassMerge, JoinsTheTestsInTheOrderTheyWereSaved) {
  ScratchDir scratch;
  ScratchDir live;
  program::WriteQuiz(live);
  const support::WrittenChains chains = support::WriteClass(live.path(), Class(), DetailsOf);
  const auto before = DataFiles(live, "");
  const auto oldResponses = RecordsOf(live.ReadFile(students::kResponseFileName), &students::UnpackResponse);
  students::DetailsFile oldDetails;
  {
    platform::FileSystem files(live.path());
    oldDetails.Read(files);
  }

  const Outcome dry = Merge(scratch, {live.path(), "dan  omneil", "Dan O'Neil", true});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(
      dry.out,
      "qeb-class: would move 3 tests (4 records) of DAN OMNEIL onto DAN O'NEIL, who has 3 tests; dry run: "
      "nothing was written\n");
  EXPECT_EQ(DataFiles(live, ""), before);

  const Outcome merged = Merge(scratch, {live.path(), kSlip, kRight});
  ASSERT_EQ(merged.exitCode, 0) << merged.err;
  EXPECT_EQ(merged.out, "qeb-class: moved 3 tests of DAN OMNEIL onto DAN O'NEIL in " + live.path() +
                            "; DAN O'NEIL has 6 tests now\n");
  EXPECT_EQ(merged.err, "");

  const auto studentRecords = RecordsOf(live.ReadFile(students::kStudentFileName), &students::UnpackStudent);
  const auto responses = RecordsOf(live.ReadFile(students::kResponseFileName), &students::UnpackResponse);
  ASSERT_EQ(studentRecords.size(), 3u);
  ASSERT_EQ(responses.size(), oldResponses.size()) << "no record is added or taken away";
  // chains[s] lists student s's records in plan order; the slip's third
  // test takes two.
  const std::vector<std::int16_t> expected = {chains[2][0], chains[0][0], chains[2][1], chains[0][1],
                                              chains[2][2], chains[2][3], chains[0][2]};
  std::vector<std::int16_t> chain;
  for (std::int16_t r = studentRecords[0].FirstResponse; r != students::kNoRecord && chain.size() < 20;
       r = responses[static_cast<std::size_t>(r)].NextRecord)
    chain.push_back(r);
  EXPECT_EQ(chain, expected);
  EXPECT_EQ(studentRecords[0].LastResponse, expected.back());
  EXPECT_EQ(studentRecords[2].Name, kSlip);
  EXPECT_EQ(studentRecords[2].FirstResponse, students::kNoRecord);
  EXPECT_EQ(studentRecords[2].LastResponse, students::kNoRecord);
  EXPECT_EQ(live.ReadFile(students::kStudentFileName).substr(58, 58),
            before.at(students::kStudentFileName).substr(58, 58))
      << "ANN LEE's record";
  students::DetailsFile details;
  {
    platform::FileSystem files(live.path());
    details.Read(files);
  }
  for (const std::int16_t r : chain) {
    SCOPED_TRACE("record " + std::to_string(r));
    const students::ResponseRecord& now = responses[static_cast<std::size_t>(r)];
    const students::ResponseRecord& old = oldResponses[static_cast<std::size_t>(r)];
    EXPECT_EQ(now.Name, kRight);
    EXPECT_EQ(now.SectionKey, old.SectionKey);
    EXPECT_EQ(now.QuestionBase, old.QuestionBase);
    EXPECT_EQ(now.Answers, old.Answers);
    EXPECT_EQ(details.For(r, now), oldDetails.For(r, old));
  }
  EXPECT_EQ(responses[static_cast<std::size_t>(chains[1][0])].Name, "ANN LEE");

  // The slip keeps its key to its record, and signs on to no tests.
  {
    course::DataDir data(live.path());
    ASSERT_EQ(course::OpenDataDir(data), std::nullopt);
    EXPECT_EQ(data.db.keyFile.KeySearch(itemdb::KeySearchMode::kFind, kSlip).record, 2);
  }
  EXPECT_EQ(Problems(scratch, live.path()), std::vector<std::string>{});
  const std::string csv = support::RunTool("qeb-results", scratch, {live.path()}).out;
  EXPECT_EQ(csv.find("OMNEIL"), std::string::npos) << csv;
  std::size_t rows = 0;
  for (std::size_t at = csv.find("O'NEIL,DAN"); at != std::string::npos; at = csv.find("O'NEIL,DAN", at + 1))
    ++rows;
  EXPECT_EQ(rows, 6u) << csv;
  ASSERT_EQ(
      support::RunTool("qeb-results", scratch, {"report", live.path(), "-o", scratch.PathOf("class.html")})
          .exitCode,
      0);
  const std::string report = scratch.ReadFile("class.html");
  EXPECT_EQ(report.find("OMNEIL"), std::string::npos) << "a name without tests is left out of the report";
  EXPECT_NE(report.find("2 students, 7 saved tests"), std::string::npos);
  const support::ToolRun status = support::RunTool("qeb-class", scratch, {"status", live.path()});
  EXPECT_NE(status.out.find("students: 2\n"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("likely slips of the keyboard: none\n"), std::string::npos) << status.out;

  const Outcome again = Merge(scratch, {live.path(), kSlip, kRight});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.out, "qeb-class: DAN OMNEIL has no saved tests; nothing to move\n");
}

// The merge stopped after its n-th change to the disk, for every n, killed
// or by a power cut: the directory holds both names as they were or the
// one joined, file for file, and checks clean.
TEST(QebClassMerge, AMergeStoppedAnywhereLeavesTheNamesAsTheyWereOrJoined) {
  ScratchDir scratch;
  ScratchDir old;
  program::WriteQuiz(old);
  support::WriteClass(old.path(), Class(), DetailsOf);
  const auto before = DataFiles(old, "");
  fs::copy(old.path(), scratch.PathOf("whole"), fs::copy_options::recursive);
  ASSERT_EQ(Merge(scratch, {"whole", kSlip, kRight}).exitCode, 0);
  const auto after = DataFiles(scratch, "whole");
  ASSERT_NE(before, after);

  for (const support::SwitchOff& way : support::WaysToSwitchOff(1)) {
    SCOPED_TRACE(way.name);
    bool stopped = true;
    int sawOld = 0;
    int sawNew = 0;
    for (int allowed = 0; stopped; ++allowed) {
      ASSERT_LT(allowed, 500) << "the merge never finished";
      SCOPED_TRACE("stopped after " + std::to_string(allowed) + " changes");
      const std::string run = "run" + std::to_string(allowed);
      fs::copy(old.path(), scratch.PathOf(run), fs::copy_options::recursive);
      Outcome o{};
      stopped = support::RunSwitchedOff(scratch.path(), way, allowed, [&](platform::FileSystem& disk) {
        o = Merge(disk, {run, kSlip, kRight});
      });
      support::OpenAsTheNextProgram(scratch.PathOf(run));
      const auto now = DataFiles(scratch, run);
      EXPECT_TRUE(now == before || now == after);
      EXPECT_TRUE(support::JournalSaysNothing(scratch.PathOf(run)));
      sawOld += now == before;
      sawNew += now == after;
      EXPECT_EQ(Problems(scratch, scratch.PathOf(run)), std::vector<std::string>{});
      if (!stopped) {
        EXPECT_EQ(o.exitCode, 0) << o.err;
      }
      fs::remove_all(scratch.PathOf(run));
    }
    EXPECT_GT(sawOld, 0);
    // Killed after the commit, and not stopped at all; a power cut there
    // may take the commit's last sync with it, and the next opener undo it.
    EXPECT_GT(sawNew, way.cut ? 0 : 1);
  }
}

// What the merge refuses, writing nothing.
TEST(QebClassMerge, RefusesWhatItCannotDoAndWritesNothing) {
  ScratchDir scratch;
  ScratchDir live;
  program::WriteQuiz(live);
  support::WriteClass(live.path(), Class(), DetailsOf);
  const auto before = DataFiles(live, "");
  struct Case {
    std::string from, to;
    int exitCode;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"DAN ONEIL", kRight, 1, "no student signs on as DAN ONEIL (nothing was changed)"},
      {kSlip, "ANN LE", 1, "no student signs on as ANN LE (nothing was changed)"},
      {kSlip, "dan   omneil", 2, "both names are DAN OMNEIL; nothing to merge"},
  };
  for (const Case& c : cases) {
    const Outcome o = Merge(scratch, {live.path(), c.from, c.to});
    EXPECT_EQ(o.exitCode, c.exitCode) << c.from << " -> " << c.to;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
  {
    platform::FileSystem files(live.path());
    storage::DirectoryLock program(files);
    program.DeclarePresence();
    const Outcome o = Merge(scratch, {live.path(), kSlip, kRight});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("in use by a running qeb program"), std::string::npos) << o.err;
    // A dry run reads and tells, program or not.
    EXPECT_EQ(Merge(scratch, {live.path(), kSlip, kRight, true}).exitCode, 0);
  }
  // A chain that leads past the file's end cannot be followed whole.
  support::SetNextRecord(
      live.path(), static_cast<std::int16_t>(before.at(students::kResponseFileName).size() / 98 - 1), 400);
  const auto damaged = DataFiles(live, "");
  const Outcome o = Merge(scratch, {live.path(), kSlip, kRight});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("cannot be followed to their end"), std::string::npos) << o.err;
  EXPECT_EQ(DataFiles(live, ""), damaged);
  ASSERT_NE(before, damaged);
}

TEST(NameSlips, OneLetterOrTheLettersOfKeysWithoutACharacter) {
  struct Case {
    const char* a;
    const char* b;
    bool slip;
  };
  const Case cases[] = {
      {"DAN OMNEIL", "DAN O'NEIL", true},  // one letter changed
      {"ANN LE", "ANN LEE", true},         // one left out
      {"ANN LEE", "ANN LEEW", true},       // one added
      {"ANN LEE", "ANN LEE", false},       {"ANN LEE", "BOB ROY", false},
      {"ANN LEE", "ANN LAA", false},        // two changed
      {"ANN LEE", "ANN LEEWW", false},      // two added, not by such keys
      {"ANN LEE", "AKNN LEEMS", true},      // Left, Right, Delete typed their letters
      {"ANN LEE", "ANNHP LEEGOIQR", true},  // so did the arrows, Home, End, PgUp, PgDn, Insert
      {"ANN LEE", "ANN LEEKX", false},      // X is no such letter
      {"JOSÉ ROS", "JOSE ROS", true},       // one letter, two bytes
      {"ÉVA ROS", "ÉVA ROSK", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LikelySlip(c.a, c.b), c.slip) << c.a << " / " << c.b;
    EXPECT_EQ(LikelySlip(c.b, c.a), c.slip) << c.b << " / " << c.a;
  }
  EXPECT_EQ(LikelySlips({"ANN LEE", "BOB ROY", "ANN LE", "BOB RO", "ANNK LEE"}),
            (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}, {0, 4}, {1, 3}}));
}

// Status counts only the names with saved tests, and names the likely
// slips among them with their tests.
TEST(QebClassMerge, StatusListsLikelySlipsAndLeavesOutNamesWithoutTests) {
  ScratchDir scratch;
  ScratchDir live;
  program::WriteQuiz(live);
  std::vector<support::StudentPlan> plan = Class();
  plan.push_back({"ANN LE", std::nullopt, {}});  // no tests: not counted, no slip
  support::WriteClass(live.path(), plan, DetailsOf);
  const support::ToolRun status = support::RunTool("qeb-class", scratch, {"status", live.path()});
  EXPECT_EQ(status.exitCode, 0) << status.err;
  EXPECT_NE(status.out.find("students: 3\n"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("likely slips of the keyboard: DAN O'NEIL (3 tests) and DAN OMNEIL (3 tests); "
                            "qeb-class merge joins them\n"),
            std::string::npos)
      << status.out;
  EXPECT_EQ(status.out.find("ANN LE "), std::string::npos) << status.out;
}

}  // namespace
}  // namespace qeb::class_tool

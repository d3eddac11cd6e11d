// Runs the qeb-dump binary on small data directories built in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "course/course_build.h"
#include "storage/directory_lock.h"
#include "storage/write_transaction.h"
#include "students/question_versions.h"
#include "students/test_details.h"
#include "support/bank_builder.h"
#include "support/class_builder.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"

namespace qeb {
namespace {

using RunResult = support::ToolRun;
namespace fs = std::filesystem;

RunResult RunDump(const support::ScratchDir& scratch, const std::vector<std::string>& args) {
  return support::RunTool("qeb-dump", scratch, args);
}

// One test with two chapters of questions in bank 1; bank 2 holds no test item.
support::DataSetPlan SoundData() {
  support::DataSetPlan plan;
  plan.words = {"THE", "TEST", "WHAT"};
  plan.banks.push_back(support::BankPlan{1,
                                         "t1.bnk",
                                         {{"bt1", "#bt1\nFirst Test\nc1\nc2\n"},
                                          {"c1", "#c1\nChapter one\nheader\nq1\nq2\n"},
                                          {"c2", "#c2\nChapter two\nheader\nq3\n"},
                                          {"q1", "#q1\nWhat is the test?\n"},
                                          {"q2", "#q2\nA caf\x82 question\n"},
                                          {"q3", "#q3\nthe last\n"}},
                                         {}});
  return plan;
}

class QebDump : public ::testing::Test {
 protected:
  support::ScratchDir scratch;
  std::string data;
  void SetUp() override {
    scratch.MakeDir("data");
    data = scratch.PathOf("data");
  }
};

TEST_F(QebDump, ListsBanksWithTheirKeys) {
  support::DataSetPlan plan = SoundData();
  plan.banks.push_back(support::BankPlan{2, "x#none.bnk", {{"other", "#o\nx\n"}}, {}});
  support::WriteDataSet(data, plan);
  const RunResult r = RunDump(scratch, {"banks", data});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "1\tT1.BNK\tbt1\tfound\n2\tX#NONE.BNK\tbnone\tmissing\n");
}

TEST_F(QebDump, ListsKeysInKeyOrder) {
  support::DataSetPlan plan = SoundData();
  plan.otherKeys.emplace_back("ANN LEE", 0);
  support::WriteDataSet(data, plan);
  const RunResult r = RunDump(scratch, {"keys", data});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "0\tANN LEE\n0\tbt1\n1\tc1\n2\tc2\n3\tq1\n4\tq2\n5\tq3\n");
}

TEST_F(QebDump, PrintsAnItemAsFetched) {
  support::WriteDataSet(data, SoundData());
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"item", data, "bt1"}, "#bt1\nFirst Test\nc1\nc2\n"},
      {{"item", data, "bt1", "--max", "2"}, "#bt1\nFirst Test\n"},
      {{"item", data, "bt1", "--count"}, "5\n"},
      {{"item", data, "bt1", "--max", "1", "--count"}, "1\n"},
      {{"item", data, "q1"}, "#q1\nWhat is the test?\n"},
      {{"item", data, "q2"}, "#q2\nA caf\u00e9 question\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunDump(scratch, c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args.back() << r.err;
    EXPECT_EQ(r.out, c.out) << c.args.back();
  }
}

TEST_F(QebDump, ReadsKeysInTheEscapedForm) {
  support::DataSetPlan plan = SoundData();
  plan.banks[0].items.push_back({"k\x82\\\x01", "#odd\nfound it\n"});
  support::WriteDataSet(data, plan);
  const RunResult r = RunDump(scratch, {"item", data, "k\u00e9\\\\\\x01"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "#odd\nfound it\n");
}

TEST_F(QebDump, AMissingItemExitsWithOne) {
  support::WriteDataSet(data, SoundData());
  const RunResult r = RunDump(scratch, {"item", data, "nothing"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err, "");
}

TEST_F(QebDump, ASoundDirectoryChecksClean) {
  support::DataSetPlan plan = SoundData();
  // A student key whose record lies past the index is no problem.
  plan.otherKeys.emplace_back("ANN LEE", 40);
  support::WriteDataSet(data, plan);
  std::string student(58 * 41, '\0');
  student.replace(58 * 40, 8,
                  "\x07"
                  "ANN LEE");
  student.replace(58 * 40 + 54, 4, "\xff\xff\xff\xff");  // no saved tests
  scratch.WriteFile("data/QEB~STU.DAT", student);
  const RunResult r = RunDump(scratch, {"check", data});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // One line says what was checked; no line reports a problem.
  EXPECT_EQ(r.out,
            "6 items, 41 students, 0 saved tests: no problems found\n"
            "student file: 41 of 32,767 records, 0 %\n"
            "response file: 0 of 32,767 records, 0 %\n");
}

// A course source given where a data directory belongs: every reader says
// to compile it, and nothing is made in it.
TEST_F(QebDump, ACourseSourceIsNamedAndSentToQebMake) {
  scratch.WriteFile("src/course.toml", "[[test]]\n");
  const std::string src = scratch.PathOf("src");
  const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
      {"qeb-dump", {"check", src}},
      {"qeb-dump", {"banks", src}},
      {"qeb-dump", {"--source", src, scratch.PathOf("out")}},
      {"qeb-results", {src}},
      {"qeb-results", {"report", src, "-o", scratch.PathOf("r.html")}},
  };
  for (const auto& [tool, args] : runs) {
    const RunResult r = support::RunTool(tool, scratch, args);
    EXPECT_EQ(r.exitCode, 3) << tool << " " << args[0];
    EXPECT_NE(r.err.find("this is a course source (it holds course.toml), not a data directory; compile it "
                         "with qeb-make first: qeb-make " +
                         src + " DATADIR"),
              std::string::npos)
        << tool << " " << args[0] << ": " << r.err;
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(src)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"course.toml"});
  EXPECT_FALSE(scratch.Exists("out"));
}

TEST_F(QebDump, CheckReportsEachProblemOnALine) {
  support::DataSetPlan plan = SoundData();
  plan.banks[0].items[2].text = "#c2\nChapter two\nheader\nq3\nq4\n";
  plan.banks.push_back(support::BankPlan{2, "x#none.bnk", {{"other", "#o\nx\n"}}, {}});
  plan.otherKeys.emplace_back("far", 7);
  plan.otherKeys.emplace_back("ghost", 50);
  support::WriteDataSet(data, plan);
  scratch.WriteFile("data/QEB~IDX.FIL",
                    scratch.ReadFile("data/QEB~IDX.FIL") + support::ItemRefBytes({1, 99, 1}));

  const RunResult r = RunDump(scratch, {"check", data});
  EXPECT_EQ(r.exitCode, 1);
  const std::vector<std::string> expected = {
      "key \"far\": record 7 points to block 99 position 1, outside T1.BNK",
      "key \"ghost\": record 50 lies outside QEB~IDX.FIL (8 records)",
      "bank 2 (X#NONE.BNK): test item \"bnone\" not found",
      "section \"c2\": question key \"q4\" not found",
  };
  for (const std::string& problem : expected) EXPECT_NE(r.out.find(problem), std::string::npos) << problem;
  // Each problem on a line, then the two lines of how full the students' files are.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), static_cast<long>(expected.size()) + 2) << r.out;
}

// Entries of the details file that cannot be their record's: damaged ones,
// ones written for another record, ones past the end of the response file,
// a torn end. Blank entries (details unknown) and sound ones are fine.
TEST_F(QebDump, CheckReportsDetailsThatCannotBelongToTheirRecord) {
  support::WriteDataSet(data, SoundData());
  support::WriteClass(
      data, {{"ANN LEE", std::nullopt, {{"c1", "1"}, {"c1", "A"}, {"c2", "1"}, {"c2", "S"}, {"c1", "2"}}}});
  const std::string responses = scratch.ReadFile("data/QEB~RSP.DAT");
  auto entry = [&responses](int forRecord) {
    students::ResponseBytes bytes{};
    std::copy_n(responses.begin() + forRecord * 98, bytes.size(), bytes.begin());
    const students::DetailsBytes packed =
        students::PackDetails({100, 200, 300, "ann"}, students::UnpackResponse(bytes));
    return std::string(packed.begin(), packed.end());
  };
  const std::string blank(64, '\0');
  scratch.WriteFile("data/QEB~DET.DAT", entry(0) + blank + entry(2) + entry(3) + entry(4));
  const RunResult sound = RunDump(scratch, {"check", data});
  EXPECT_EQ(sound.exitCode, 0) << sound.out << sound.err;
  EXPECT_EQ(sound.out.find("QEB~DET.DAT"), std::string::npos) << sound.out;

  scratch.WriteFile("data/QEB~DET.DAT",
                    entry(0) + blank + std::string(128, 'x') + entry(0) + entry(0) + entry(1) + "torn");
  const RunResult r = RunDump(scratch, {"check", data});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(
      r.out,
      "QEB~DET.DAT: entries 2 to 3: damaged (torn or overwritten); the details of those tests are unknown\n"
      "QEB~DET.DAT: entry 4: written for another response record; the details of those tests are unknown\n"
      "QEB~DET.DAT: entries 5 to 6: past the end of QEB~RSP.DAT (5 records), for no test\n"
      "QEB~DET.DAT: 4 bytes after its last whole entry (a torn end)\n"
      "student file: 1 of 32,767 records, 0 %\n"
      "response file: 5 of 32,767 records, 0 %\n");
}

// The versions file: every reader passes over an entry that fails its
// check, so the check names the blocks it passed over and a torn end.
TEST_F(QebDump, CheckReportsDamageInTheVersionsFile) {
  support::WriteDataSet(data, SoundData());
  students::SectionVersion version;
  version.sectionFingerprint = 7;
  version.questions = {{11, 12, 'B', {1, 2, 3, 4}}, {21, 22, 'A', {5, 6}}};
  const std::string entry = students::PackVersion(version);
  scratch.WriteFile("data/QEB~VER.DAT", entry + entry);
  const RunResult sound = RunDump(scratch, {"check", data});
  EXPECT_EQ(sound.exitCode, 0) << sound.out << sound.err;
  EXPECT_EQ(sound.out.find("QEB~VER.DAT"), std::string::npos) << sound.out;

  std::string overwritten = entry;
  overwritten[40] ^= 0x5A;
  scratch.WriteFile("data/QEB~VER.DAT", entry + std::string(64, 'x') + overwritten + entry + "torn");
  const RunResult r = RunDump(scratch, {"check", data});
  EXPECT_EQ(r.exitCode, 1);
  const std::size_t overwrittenBlocks = 1 + entry.size() / 64;
  EXPECT_NE(r.out.find("QEB~VER.DAT: " + std::to_string(overwrittenBlocks) +
                       " blocks that start no sound entry (torn or overwritten); the versions they held are "
                       "unknown\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("QEB~VER.DAT: 4 bytes after its last whole block (a torn end)\n"), std::string::npos)
      << r.out;
}

// The check follows a test as the program loads it: the test key is the
// test item's first line, a chapter's section is named by the chapter
// item's first line, and a key that would end the program is a problem
// like any other.
TEST_F(QebDump, CheckFollowsTheKeysTheProgramLoads) {
  struct Case {
    const char* name;
    std::vector<support::ItemPlan> items;
    std::vector<std::pair<std::string, std::int16_t>> otherKeys;
    std::vector<std::string> problems;
  };
  const std::vector<Case> cases = {
      {"test key taken from the first line",
       {{"bt1", "#t1\nFirst Test\nc1\n"}, {"c1", "#c1\nChapter\nheader\nq1\n"}, {"q1", "#q1\nA\n"}},
       {},
       {"test item \"bt1\": test key \"t1\" not found"}},
      {"section named by the chapter's first line",
       {{"bt1", "#bt1\nFirst Test\nc1\n"},
        {"c1", "#s1\nChapter\nheader\nq1\n"},
        {"s1", "#s1\nSection\nheader\nq2\n"},
        {"q1", "#q1\nA\n"}},
       {},
       {"section \"s1\": question key \"q2\" not found"}},
      {"chapter key past the index",
       {{"bt1", "#bt1\nFirst Test\nc9\nc1\n"}, {"c1", "#c1\nChapter\nheader\nq1\n"}, {"q1", "#q1\nA\n"}},
       {{"c9", 60}},
       {"key \"c9\": record 60 lies outside QEB~IDX.FIL",
        "test \"bt1\": chapter key \"c9\": ", "QEB~IDX.FIL"}},
  };
  for (const Case& c : cases) {
    support::DataSetPlan plan;
    plan.words = {"THE"};
    plan.banks.push_back(support::BankPlan{1, "t1.bnk", c.items, {}});
    plan.otherKeys = c.otherKeys;
    support::WriteDataSet(data, plan);
    const RunResult r = RunDump(scratch, {"check", data});
    EXPECT_EQ(r.exitCode, 1) << c.name << r.err;
    for (const std::string& problem : c.problems)
      EXPECT_NE(r.out.find(problem), std::string::npos) << c.name << ": " << problem << "\n" << r.out;
  }
}

// A class a few records short of the response file's capacity checks
// clean, says how full the files are and warns on stderr, exit code 0.
TEST_F(QebDump, ANearlyFullClassChecksCleanWithAWarning) {
  support::WriteDataSet(data, SoundData());
  std::vector<support::StudentPlan> students;
  for (const char* name : {"ANN LEE", "BOB WU", "CAROL KING"})
    students.push_back({name, std::nullopt, std::vector<support::SavedTestPlan>(10920, {"c1", "1A"})});
  support::WriteClass(data, students);
  const RunResult r = RunDump(scratch, {"check", data});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out,
            "6 items, 3 students, 32760 saved tests: no problems found\n"
            "student file: 3 of 32,767 records, 0 %\n"
            "response file: 32,760 of 32,767 records, 99 %\n");
  EXPECT_EQ(
      r.err,
      "qeb-dump: warning: the response file is 99 % full (32,760 of 32,767 records); when it is full no "
      "test can be saved; archive the saved tests with qeb-class archive to make room\n");
}

// Every chain runs from FirstResponse to LastResponse through the student's
// own records, and every record lies in one chain.
TEST_F(QebDump, CheckFindsWhatIsWrongWithTheChains) {
  struct Case {
    const char* name;
    std::int16_t record, next;  // the NextRecord set; record -1: the response file removed instead
    std::vector<std::string> problems;
  };
  // ANN: records 0 and 3; BOB: 1 and 2 (one test of 67 questions); CAROL: none.
  const std::vector<Case> cases = {
      {"cut short",
       0,
       -1,
       {"ANN LEE (student record 0): LastResponse is 3 but the chain ends at record 0",
        "QEB~RSP.DAT: record 3 lies in no student's chain"}},
      {"into another's chain",
       0,
       2,
       {"ANN LEE (student record 0): record 2 carries the name \"BOB WU\"",
        "ANN LEE (student record 0): LastResponse is 3 but the chain ends at record 2",
        "BOB WU (student record 1): record 2 lies in the chain of student record 0 too",
        "QEB~RSP.DAT: record 3 lies in no student's chain"}},
      {"past the end",
       0,
       40,
       {"ANN LEE (student record 0): the chain breaks after record 0",
        "QEB~RSP.DAT: record 3 lies in no student's chain"}},
      {"without a response file",
       -1,
       0,
       {"ANN LEE (student record 0): FirstResponse is 0 but there is no QEB~RSP.DAT",
        "BOB WU (student record 1): FirstResponse is 1 but there is no QEB~RSP.DAT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::WriteDataSet(data, SoundData());
    support::WriteClass(data, {{"ANN LEE", std::nullopt, {{"c1", "1"}, {"c2", "A"}}},
                               {"BOB WU", std::nullopt, {{"c1", std::string(67, '1')}}},
                               {"CAROL KING", std::nullopt, {}}});
    if (c.record >= 0) {
      support::SetNextRecord(data, c.record, c.next);
    } else {
      fs::remove(scratch.PathOf("data/QEB~RSP.DAT"));
    }
    const RunResult r = RunDump(scratch, {"check", data});
    EXPECT_EQ(r.exitCode, 1);
    for (const std::string& problem : c.problems)
      EXPECT_NE(r.out.find(problem + "\n"), std::string::npos) << problem << "\n" << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), static_cast<long>(c.problems.size()) + 2)
        << r.out;
  }
}

TEST_F(QebDump, UsageAndDataErrors) {
  EXPECT_EQ(RunDump(scratch, {}).exitCode, 2);
  EXPECT_EQ(RunDump(scratch, {"frobnicate"}).exitCode, 2);
  EXPECT_EQ(RunDump(scratch, {"item", data}).exitCode, 2);
  const RunResult help = RunDump(scratch, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("check"), std::string::npos);

  // An empty directory lacks the data files; nothing is created in it.
  const RunResult empty = RunDump(scratch, {"banks", data});
  EXPECT_EQ(empty.exitCode, 3);
  EXPECT_NE(empty.err.find("missing"), std::string::npos);
  EXPECT_FALSE(scratch.Exists("data/QEB~MST.FIL"));
  EXPECT_FALSE(scratch.Exists("data/QEB~KEY.FIL"));

  // A short word table ends in the I/O error report.
  support::WriteDataSet(data, SoundData());
  scratch.WriteFile("data/WordTable.Fil", "short");
  const RunResult shortTable = RunDump(scratch, {"banks", data});
  EXPECT_EQ(shortTable.exitCode, 3);
  EXPECT_NE(shortTable.err.find("WordTable.Fil"), std::string::npos) << shortTable.err;
}

// The export writes Aiken unless told otherwise; GIFT files go where the
// course file says, and an unknown format is a usage error.
TEST_F(QebDump, ExportsTheSourceInEitherFormat) {
  scratch.WriteFile("src/course.toml",
                    "[[test]]\nbank = 1\nfile = \"GEO.BNK\"\ntitle = \"World Geography\"\n[[test.chapter]]\n"
                    "key = \"rivers\"\ntitle = \"Rivers of the world\"\nquestions = \"q.txt\"\n");
  scratch.WriteFile("src/q.txt", "Longest river?\nA. Rhine\nB. Nile\nANSWER: B\n");
  course::Diagnostics diag;
  course::BuildFigures figures;
  ASSERT_TRUE(course::BuildCourse(scratch.PathOf("src"), data, diag, figures));
  struct Case {
    std::vector<std::string> format;
    const char* file;
    const char* content;
  };
  const Case cases[] = {
      {{}, "aiken/geo/01-rivers.txt", "Longest river?\n\nA. Rhine\nB. Nile\nANSWER: B\nKEY: rivers-1\n\n"},
      {{"--format", "gift"},
       "gift/geo/01-rivers.gift",
       "$CATEGORY: $course$/top/World Geography/Rivers of the world\n\n"
       "::rivers-1::Longest river?{\n~Rhine\n=Nile\n}\n\n"},
  };
  for (const Case& c : cases) {
    const std::string out = scratch.PathOf(c.format.empty() ? "aiken" : "gift");
    std::vector<std::string> args = {"--source", data, out};
    args.insert(args.end(), c.format.begin(), c.format.end());
    const RunResult r = RunDump(scratch, args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(scratch.ReadFile(c.file), c.content);
    EXPECT_NE(scratch.ReadFile(std::string(c.file).substr(0, std::string(c.file).find('/')) + "/course.toml")
                  .find(std::string(c.file).substr(std::string(c.file).find('/') + 1)),
              std::string::npos);
  }
  EXPECT_EQ(RunDump(scratch, {"--source", data, scratch.PathOf("docx"), "--format", "docx"}).exitCode, 2);
  EXPECT_FALSE(scratch.Exists("docx"));
}

TEST_F(QebDump, NeverChangesTheDataItLooksAt) {
  support::WriteDataSet(data, SoundData());
  scratch.WriteFile("data/QEB~KEY.FIL", "");  // the program would write a header page into it
  const RunResult empty = RunDump(scratch, {"keys", data});
  EXPECT_EQ(empty.exitCode, 3);
  EXPECT_NE(empty.err.find("QEB~KEY.FIL is empty"), std::string::npos) << empty.err;
  EXPECT_EQ(scratch.ReadFile("data/QEB~KEY.FIL"), "");

  // A link to the page just past the end would make a find append an empty
  // page; on the inspector's write-protected disk it is an I/O error instead.
  support::WriteDataSet(data, SoundData());
  std::string keys = scratch.ReadFile("data/QEB~KEY.FIL");
  const std::int16_t pages = static_cast<std::int16_t>(keys.size() / 128);
  keys[128] = static_cast<char>(pages & 0xFF);  // the root's NextPage
  keys[129] = static_cast<char>(pages >> 8);
  scratch.WriteFile("data/QEB~KEY.FIL", keys);
  RunDump(scratch, {"check", data});
  RunDump(scratch, {"item", data, "zzz"});
  EXPECT_EQ(scratch.ReadFile("data/QEB~KEY.FIL"), keys);
}

// A transaction a program did not finish: the inspector says so, shows the
// directory as it is, and leaves the journal for the program to roll back.
TEST_F(QebDump, ReportsAnUnfinishedWriteAndLeavesIt) {
  support::WriteDataSet(data, SoundData());
  {
    platform::FileSystem files(data);
    storage::DirectoryLock lock(files);
    storage::WriteTransaction tx(files, &lock);
    int handle = -1;
    ASSERT_EQ(files.Open("QEB~IDX.FIL", platform::OpenMode::kReadWrite, handle), 0);
    ASSERT_EQ(files.Write(handle, "\x01\x00", 2), 0);
    files.Close(handle);
  }
  const std::string index = scratch.ReadFile("data/QEB~IDX.FIL");
  const std::string journal = scratch.ReadFile("data/QEB~JNL.DAT");
  const RunResult result = RunDump(scratch, {"banks", data});
  EXPECT_NE(result.err.find("a write that did not finish is left here"), std::string::npos) << result.err;
  EXPECT_EQ(scratch.ReadFile("data/QEB~IDX.FIL"), index);
  EXPECT_EQ(scratch.ReadFile("data/QEB~JNL.DAT"), journal);
}

}  // namespace
}  // namespace qeb

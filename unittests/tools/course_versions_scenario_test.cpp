// The teacher's side of a course that changes under saved tests: a section
// is built, eight students take it in the program, the teacher fixes and
// extends it in the ways a term brings (a key put right, choices reordered,
// a choice reworded, questions added at the end or in the middle, one
// removed) and rebuilds; qeb-make says what the rebuild does to the saved
// tests, the analysis follows every saved answer to today's question and
// choice, every tool shows the scores as saved, and qeb-class regrade
// rescores them by today's keys, its dry run telling what the real run does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "class/class_archive.h"
#include "class/class_regrade.h"
#include "program/quiz_fixture.h"
#include "rebuild/course_update.h"
#include "storage/directory_lock.h"
#include "students/test_details.h"
#include "support/class_builder.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"
#include "support/stopped_machine.h"
#include "support/tool_run.h"

namespace qeb {
namespace {

namespace fs = std::filesystem;
using support::ScratchDir;

const char* const kCourse =
    "[[test]]\nbank = 1\nfile = \"ECO.BNK\"\ntitle = \"Biology\"\n\n"
    "  [[test.chapter]]\n  key = \"eco\"\n  title = \"Ecosystems\"\n  questions = \"eco.txt\"\n";

struct Question {
  std::string stem;
  std::vector<std::string> choices;
  char answer;
  std::string name = {};  // its KEY: line, a name the question is known by; none when empty
};

// The section as first built: the key of question 1 is wrong (plants take
// in carbon dioxide).
std::vector<Question> FirstTerm() {
  return {{"What do plants take in from the air?", {"Oxygen", "Carbon dioxide", "Nitrogen", "Helium"}, 'A'},
          {"Which organism is a producer?", {"Grass", "Fox", "Hawk", "Mushroom"}, 'A'},
          {"What eats only plants?", {"Herbivore", "Carnivore", "Omnivore", "Decomposer"}, 'A'},
          {"What breaks down dead matter?", {"Decomposer", "Producer", "Herbivore", "Sun"}, 'A'}};
}

std::string Aiken(const std::vector<Question>& questions) {
  std::string text;
  for (const Question& q : questions) {
    text += q.stem + "\n";
    for (std::size_t c = 0; c < q.choices.size(); ++c)
      text += std::string(1, static_cast<char>('A' + c)) + ". " + q.choices[c] + "\n";
    text += "ANSWER: " + std::string(1, q.answer) + "\n";
    if (!q.name.empty()) text += "KEY: " + q.name + "\n";
    text += "\n";
  }
  return text;
}

void WriteSource(const ScratchDir& dir, const std::string& name, const std::vector<Question>& questions) {
  dir.WriteFile(name + "/course.toml", kCourse);
  dir.WriteFile(name + "/eco.txt", Aiken(questions));
}

// Each student's letters for questions 1 to 4.
struct Taker {
  std::string last;
  std::string letters;
};
const std::vector<Taker> kClass = {{"ASH", "BAAA"}, {"BIRCH", "BAAA"}, {"CEDAR", "BAAA"}, {"DALE", "BAAD"},
                                   {"ELM", "AABA"}, {"FERN", "ABBA"},  {"GALE", "CBCD"},  {"HAZEL", "BCAA"}};

// One program run: the student signs on, is added, takes the section with
// its questions in their order, and leaves.
void TakeTest(const std::string& dir, const Taker& taker) {
  support::ProgramRun run(dir, dir);
  program::KeepItemOrder(run.hm.random, static_cast<int>(taker.letters.size()));
  std::string script = "<SNAP:w> ann<CR>" + taker.last + "<CR>y<CR><CR><CR><CR>";
  for (char letter : taker.letters) script += std::string(1, letter) + "<CR>";
  script += "<ESC><CR><ESC><CR><ESC><CR><ESC><CR><ESC> ";
  const RunOutcome outcome = run.Run(script);
  ASSERT_FALSE(run.scriptRanOut) << platform::ScreenChars(run.Screen());
  ASSERT_EQ(outcome.exitCode, 0);
}

// A student of the class takes the section again, its questions in their
// order, and leaves.
void TakeAgain(const std::string& dir, const Taker& taker) {
  support::ProgramRun run(dir, dir);
  program::KeepItemOrder(run.hm.random, static_cast<int>(taker.letters.size()));
  std::string script = "<SNAP:w> ann<CR>" + taker.last + "<CR><CR><CR><CR>";
  for (char letter : taker.letters) script += std::string(1, letter) + "<CR>";
  script += "<ESC><CR><ESC><CR><ESC><CR><ESC><CR><ESC> ";
  const RunOutcome outcome = run.Run(script);
  ASSERT_FALSE(run.scriptRanOut) << platform::ScreenChars(run.Screen());
  ASSERT_EQ(outcome.exitCode, 0);
}

// The class's directory once every test is saved, made once for all the
// cases: each case works on a copy.
class CourseVersionsScenario : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    base_ = new ScratchDir;
    WriteSource(*base_, "src", FirstTerm());
    const support::ToolRun make =
        support::RunTool("qeb-make", *base_, {base_->PathOf("src"), base_->PathOf("data")});
    ASSERT_EQ(make.exitCode, 0) << make.err;
    for (const Taker& t : kClass) TakeTest(base_->PathOf("data"), t);
  }
  static void TearDownTestSuite() {
    delete base_;
    base_ = nullptr;
  }
  // A copy of the class's data directory, rebuilt from questions; returns
  // what qeb-make said.
  std::string Rebuild(const std::vector<Question>& questions) {
    fs::copy(base_->PathOf("data"), dir.PathOf("data"), fs::copy_options::recursive);
    WriteSource(dir, "src", questions);
    const support::ToolRun make = support::RunTool("qeb-make", dir, {"-q", dir.PathOf("src"), data()});
    EXPECT_EQ(make.exitCode, 0) << make.err;
    return make.out;
  }
  std::string data() const { return dir.PathOf("data"); }
  support::ToolRun Tool(const std::string& tool, std::vector<std::string> args) {
    args.push_back(data());
    return support::RunTool(tool, dir, args);
  }
  static ScratchDir* base_;
  ScratchDir dir;
};
ScratchDir* CourseVersionsScenario::base_ = nullptr;

// The JSON object of the question whose text is stem, as items writes it.
std::string QuestionObject(const std::string& json, const std::string& stem) {
  const std::size_t at = json.find("\"text\": \"" + stem + "\"");
  if (at == std::string::npos) return {};
  const std::size_t end = json.find("\"choice_gone_answers\"", at);
  return json.substr(at, json.find('}', end) - at);
}

// A field's value in an object: what stands between its name and the next
// comma or closing brace ("choices" and "flags" whole).
std::string Field(const std::string& object, const std::string& name) {
  const std::string key = "\"" + name + "\": ";
  const std::size_t at = object.find(key);
  if (at == std::string::npos) return "(none)";
  const std::size_t from = at + key.size();
  const char open = object[from];
  const std::size_t end = open == '{'   ? object.find('}', from) + 1
                          : open == '[' ? object.find(']', from) + 1
                                        : object.find_first_of(",}", from);
  return object.substr(from, end - from);
}

// The figures of the section's row of summary: students, tests, the mean
// and the best percentage.
std::string SummaryFigures(const std::string& summary) {
  const std::size_t row = summary.find("\nBiology");
  std::istringstream words(summary.substr(row + 1, summary.find('\n', row + 1) - row - 1));
  std::vector<std::string> all;
  for (std::string word; words >> word;) all.push_back(word);
  if (all.size() < 4) return summary;
  return all[all.size() - 4] + " " + all[all.size() - 3] + " " + all[all.size() - 2] + " " + all.back();
}

struct Expect {
  std::string stem;
  std::vector<std::pair<std::string, std::string>> fields;  // name, value as JSON writes it
};

struct Case {
  const char* name;
  std::vector<Question> questions;
  std::string made;  // what qeb-make says of the section
  int questionsNow;  // questions the analysis lists
  std::vector<Expect> expect;
  std::string regrade;  // the dry run's first line, in part
};

std::vector<Case> Cases() {
  const std::vector<Question> first = FirstTerm();
  auto with = [&first](auto change) {
    std::vector<Question> q = first;
    change(q);
    return q;
  };
  const Question consumer{"Which is a consumer?", {"Rabbit", "Oak", "Moss"}, 'A'};
  const std::string nothing = "every saved test scores by today's keys as it was saved; nothing to regrade";
  return {
      {"key changed",
       with([](auto& q) { q[0].answer = 'B'; }),
       "Ecosystems: 1 key changed (eco-1: A -> B, answered in 8 saved tests); saved tests keep their scores; "
       "`qeb-class regrade` rescores them (try `--dry-run`)",
       4,
       {{"What do plants take in from the air?",
         {{"answer", "\"B\""},
          {"attempts", "8"},
          {"facility", "25.0"},
          {"facility_today", "62.5"},
          {"key_changed_answers", "8"},
          {"from_earlier_versions", "8"},
          {"flags", "[\"key changed\"]"}}}},
       "Ecosystems (eco): 7 of 8 tests change, on average +10.7 points"},
      {"right choice moved to the front",
       with([](auto& q) { std::swap(q[0].choices[0], q[0].choices[1]); }),
       "Ecosystems: 1 key changed (eco-1: A \"Oxygen\" -> A \"Carbon dioxide\", answered in 8 saved tests), "
       "1 question's choices reordered;",
       4,
       {{"What do plants take in from the air?",
         {{"choices", "{\"A\": 5, \"B\": 2, \"C\": 1, \"D\": 0}"},
          {"facility", "25.0"},
          {"facility_today", "62.5"},
          {"flags", "[\"key changed\"]"}}}},
       "Ecosystems (eco): 7 of 8 tests change, on average +10.7 points"},
      {"choices reordered",
       with([](auto& q) {
         q[1].choices = {"Fox", "Grass", "Hawk", "Mushroom"};
         q[1].answer = 'B';
       }),
       "Ecosystems: 1 question's choices reordered; saved tests keep their scores\n",
       4,
       {{"Which organism is a producer?",
         {{"choices", "{\"A\": 2, \"B\": 5, \"C\": 1, \"D\": 0}"},
          {"facility", "62.5"},
          {"facility_today", "62.5"},
          {"key_changed_answers", "0"},
          {"from_earlier_versions", "8"}}}},
       nothing},
      {"choice reworded",
       with([](auto& q) { q[3].choices[3] = "The sun"; }),
       "Ecosystems: 1 question's choices changed; saved tests keep their scores\n",
       4,
       {{"What breaks down dead matter?",
         {{"attempts", "6"},
          {"correct", "6"},
          {"choice_gone_answers", "2"},
          {"flags", "[\"choices changed\", \"too easy\"]"}}}},
       nothing},
      {"question added at the end",
       with([&consumer](auto& q) { q.push_back(consumer); }),
       "Ecosystems: 1 question added; saved tests keep their scores\n",
       5,
       {{"What eats only plants?", {{"attempts", "8"}, {"facility", "62.5"}, {"from_earlier_versions", "0"}}},
        {"Which is a consumer?", {{"attempts", "0"}}}},
       nothing},
      {"question inserted in the middle",
       with([&consumer](auto& q) { q.insert(q.begin() + 2, consumer); }),
       "Ecosystems: 1 question added; saved tests keep their scores\n",
       5,
       {{"What eats only plants?",
         {{"position", "(none)"}, {"attempts", "8"}, {"facility", "62.5"}, {"from_earlier_versions", "8"}}},
        {"What breaks down dead matter?", {{"attempts", "8"}, {"facility", "75.0"}}},
        {"Which is a consumer?", {{"attempts", "0"}}}},
       nothing},
      {"question removed",
       with([](auto& q) { q.erase(q.begin() + 1); }),
       "Ecosystems: 1 question removed; saved tests keep their scores\n",
       3,
       {{"What eats only plants?", {{"attempts", "8"}, {"facility", "62.5"}}},
        {"Which organism is a producer?", {}}},
       nothing},
  };
}

// Every story of the table gives one answer: qeb-make says what changed, no
// test is left out, each answer counts for its question and choice, the
// scores stay as saved everywhere, and the regrade's dry run says what a
// regrade would change.
TEST_F(CourseVersionsScenario, EveryChangeOfTheCourseKeepsTheSavedAnswersTrue) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data());
    const std::string made = Rebuild(c.questions);
    EXPECT_NE(made.find("qeb-make: " + c.made), std::string::npos) << made;
    const support::ToolRun items = Tool("qeb-results", {"items", "--format", "json"});
    ASSERT_EQ(items.exitCode, 0) << items.err;
    EXPECT_NE(items.out.find("\"tests\": 8, "), std::string::npos) << items.out;
    EXPECT_NE(items.out.find("\"left_out\": 0, "), std::string::npos) << items.out;
    std::size_t listed = 0;
    for (std::size_t at = items.out.find("{\"position\""); at != std::string::npos;
         at = items.out.find("{\"position\"", at + 1))
      ++listed;
    EXPECT_EQ(listed, static_cast<std::size_t>(c.questionsNow));
    for (const Expect& e : c.expect) {
      const std::string object = QuestionObject(items.out, e.stem);
      if (e.fields.empty()) {
        EXPECT_EQ(object, "") << e.stem << " is no longer in the section";
        continue;
      }
      for (const auto& [name, value] : e.fields)
        if (name != "position") {
          EXPECT_EQ(Field(object, name), value) << e.stem << ": " << name << "\n" << object;
        }
      EXPECT_EQ(Field(object, "flags").find("probable wrong key"), std::string::npos) << e.stem;
    }
    // Every tool shows the scores as saved, and the same mean of them
    // (the analysis's mean over the questions it follows has its own name).
    EXPECT_EQ(SummaryFigures(Tool("qeb-results", {"summary"}).out), "8 8 56.2 75");
    EXPECT_NE(items.out.find("\"scored_tests\": 8, \"mean\": 56.2, \"tests\": 8, "), std::string::npos)
        << items.out;
    const support::ToolRun report = Tool("qeb-results", {"report", "-o", dir.PathOf("class.html")});
    EXPECT_NE(dir.ReadFile("class.html").find("8 tests; mean score 56.2 %"), std::string::npos);
    const support::ToolRun dry = Tool("qeb-class", {"regrade", "--dry-run"});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_NE(dry.out.find(c.regrade), std::string::npos) << dry.out;
  }
}

// Story one: the right choice moved to the front of a question (its letter
// kept). The report names the choice the student took by its letter today,
// and marks the answer that today's key scores otherwise.
TEST_F(CourseVersionsScenario, TheReportNamesTheChoiceTakenNotTheLetterSaved) {
  std::vector<Question> fixed = FirstTerm();
  std::swap(fixed[0].choices[0], fixed[0].choices[1]);
  Rebuild(fixed);
  const support::ToolRun report = Tool("qeb-results", {"report", "-o", dir.PathOf("class.html")});
  ASSERT_EQ(report.exitCode, 0) << report.err;
  const std::string html = dir.ReadFile("class.html");
  EXPECT_NE(html.find("1 (A, scored wrong when saved, right by today's key)"), std::string::npos);
  EXPECT_EQ(html.find("1 (B"), std::string::npos);
  EXPECT_NE(html.find("1 answer scores otherwise by today's key"), std::string::npos);
}

// The dry run writes nothing and says what the real run then does; after
// it every tool shows the new scores, and there is nothing left to regrade.
TEST_F(CourseVersionsScenario, RegradeDoesWhatItsDryRunSaid) {
  std::vector<Question> fixed = FirstTerm();
  fixed[0].answer = 'B';
  Rebuild(fixed);
  const auto before = dir.FilesIn("data");
  const support::ToolRun dry = Tool("qeb-class", {"regrade", "--dry-run"});
  EXPECT_EQ(dir.FilesIn("data"), before);
  const std::string said =
      "qeb-class: Ecosystems (eco): 7 of 8 tests change, on average +10.7 points; most affected: ANN ASH "
      "75.0 % -> 100.0 %, ANN BIRCH 75.0 % -> 100.0 %, ANN CEDAR 75.0 % -> 100.0 %\n";
  EXPECT_EQ(dry.out, said + "qeb-class: dry run: nothing was written\n");
  const support::ToolRun real = Tool("qeb-class", {"regrade"});
  EXPECT_EQ(real.exitCode, 0) << real.err;
  EXPECT_EQ(real.out, said + "qeb-class: regraded 7 tests in " + data() + "\n");

  const support::ToolRun csv = Tool("qeb-results", {});
  EXPECT_NE(csv.out.find("ASH,ANN,Biology,Ecosystems,eco,1,4,4,100,"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find("ELM,ANN,Biology,Ecosystems,eco,1,4,2,50,"), std::string::npos) << csv.out;
  EXPECT_EQ(SummaryFigures(Tool("qeb-results", {"summary"}).out), "8 8 65.6 100");
  const support::ToolRun items = Tool("qeb-results", {"items", "--format", "json"});
  const std::string q1 = QuestionObject(items.out, "What do plants take in from the air?");
  EXPECT_EQ(Field(q1, "facility"), "62.5");
  EXPECT_EQ(Field(q1, "facility_today"), "62.5");
  EXPECT_EQ(Field(q1, "flags"), "[]");
  EXPECT_EQ(Tool("qeb-class", {"regrade", "--dry-run"}).out,
            "qeb-class: every saved test scores by today's keys as it was saved; nothing to regrade\n");
  EXPECT_EQ(Tool("qeb-dump", {"check"}).exitCode, 0);
  // The student's own section report in the program shows it too.
  support::ProgramRun run(data(), data());
  run.Run("<SNAP:w> ann<CR>ash<CR><CR>s<CR><CR>");  // stops at the report's menu
  EXPECT_NE(platform::ScreenChars(run.Screen()).find("4 correct out of     4  for  100%"), std::string::npos)
      << platform::ScreenChars(run.Screen());
}

// The students' files and the versions file: what a regrade may change.
std::map<std::string, std::string> Scores(const ScratchDir& dir, const std::string& sub) {
  std::map<std::string, std::string> files;
  for (const char* name : {"QEB~STU.DAT", "QEB~RSP.DAT", "QEB~DET.DAT", "QEB~VER.DAT"})
    files[name] = dir.ReadFile(sub + "/" + name);
  return files;
}

// Stopped after any of its changes to the disk (killed, or the power cut),
// a regrade leaves every test with its old score or all with the new ones,
// and the next opener finds nothing to repair by hand.
TEST_F(CourseVersionsScenario, ARegradeStoppedAnywhereLeavesTheOldScoresOrTheNew) {
  std::vector<Question> fixed = FirstTerm();
  fixed[0].answer = 'B';
  Rebuild(fixed);
  const auto before = Scores(dir, "data");
  fs::copy(data(), dir.PathOf("whole"), fs::copy_options::recursive);
  {
    platform::FileSystem disk(dir.path());
    std::ostringstream out, err;
    ASSERT_EQ(class_tool::RegradeClass(disk, {"whole", false}, out, err), 0) << err.str();
  }
  const auto after = Scores(dir, "whole");
  ASSERT_NE(before, after);

  for (const support::SwitchOff& way : support::WaysToSwitchOff(1)) {
    SCOPED_TRACE(way.name);
    bool stopped = true;
    int sawOld = 0, sawNew = 0;
    for (int allowed = 0; stopped; ++allowed) {
      ASSERT_LT(allowed, 500) << "the regrade never finished";
      SCOPED_TRACE("stopped after " + std::to_string(allowed) + " changes");
      const std::string run = "run" + std::to_string(allowed);
      fs::copy(data(), dir.PathOf(run), fs::copy_options::recursive);
      std::ostringstream out, err;
      int code = -1;
      stopped = support::RunSwitchedOff(dir.path(), way, allowed, [&](platform::FileSystem& disk) {
        code = class_tool::RegradeClass(disk, {run, false}, out, err);
      });
      support::OpenAsTheNextProgram(dir.PathOf(run));
      const auto now = Scores(dir, run);
      EXPECT_TRUE(now == before || now == after) << [&] {
        std::string d;
        for (const auto& [name, bytes] : now)
          d += name +
               (bytes == before.at(name)  ? " old"
                : bytes == after.at(name) ? " new"
                                          : " other") +
               " " + std::to_string(bytes.size()) + "/" + std::to_string(before.at(name).size()) + "; ";
        return d;
      }();
      sawOld += now == before;
      sawNew += now == after;
      EXPECT_TRUE(support::JournalSaysNothing(dir.PathOf(run)));
      if (!stopped) {
        EXPECT_EQ(code, 0) << err.str();
      }
      fs::remove_all(dir.PathOf(run));
    }
    EXPECT_GT(sawOld, 0);
    // Killed after the commit's last write, and not stopped at all; a power
    // cut before the commit's last sync loses the commit, rightly.
    EXPECT_GT(sawNew, way.cut ? 0 : 1);
  }
}

// The class's tests as a program from before versions were kept saved
// them: their details hold the fingerprint of the section's question keys,
// and the directory has no versions or names file.
void SavedBeforeVersions(const ScratchDir& dir) {
  const std::string responses = dir.ReadFile("data/QEB~RSP.DAT");
  std::string details = dir.ReadFile("data/QEB~DET.DAT");
  const std::uint64_t keys = support::SectionFingerprintOf({"eco-1", "eco-2", "eco-3", "eco-4"});
  for (std::size_t n = 0; n * students::kDetailsEntrySize < details.size(); ++n) {
    students::DetailsBytes entry{};
    students::ResponseBytes record{};
    std::copy_n(details.begin() + static_cast<std::ptrdiff_t>(n * entry.size()), entry.size(), entry.begin());
    std::copy_n(responses.begin() + static_cast<std::ptrdiff_t>(n * record.size()), record.size(),
                record.begin());
    const students::ResponseRecord unpacked = students::UnpackResponse(record);
    std::optional<students::TestDetails> stamp = students::DetailsFor(entry, unpacked);
    ASSERT_TRUE(stamp);
    stamp->Fingerprint = keys;
    const students::DetailsBytes old = students::PackDetails(*stamp, unpacked);
    std::copy(old.begin(), old.end(), details.begin() + static_cast<std::ptrdiff_t>(n * entry.size()));
  }
  dir.WriteFile("data/QEB~DET.DAT", details);
  fs::remove(dir.PathOf("data/QEB~VER.DAT"));
  fs::remove(dir.PathOf("data/QEB~QNM.FIL"));
}

// Tests saved before versions were kept: the first rebuild records the
// version it replaces, so that a question added, or a key changed, loses
// none of them; the next rebuild finds them on that version.
TEST_F(CourseVersionsScenario, TestsSavedBeforeVersionsWereKeptAreFollowedAfterARebuild) {
  fs::copy(base_->PathOf("data"), dir.PathOf("data"), fs::copy_options::recursive);
  SavedBeforeVersions(dir);
  std::vector<Question> added = FirstTerm();
  added.push_back({"Which is a consumer?", {"Rabbit", "Oak", "Moss"}, 'A'});
  added[0].answer = 'B';
  WriteSource(dir, "src", added);
  const support::ToolRun make = support::RunTool("qeb-make", dir, {"-q", dir.PathOf("src"), data()});
  ASSERT_EQ(make.exitCode, 0) << make.err;
  EXPECT_NE(
      make.out.find("Ecosystems: 1 question added, 1 key changed (eco-1: A -> B, answered in 8 saved tests)"),
      std::string::npos)
      << make.out;
  for (int rebuild = 0; rebuild < 2; ++rebuild) {
    SCOPED_TRACE(rebuild == 0 ? "after the first rebuild" : "after the next");
    if (rebuild == 1) {
      added.push_back({"Which is a predator?", {"Hawk", "Cow", "Oak"}, 'A'});
      WriteSource(dir, "src", added);
      ASSERT_EQ(support::RunTool("qeb-make", dir, {"-q", dir.PathOf("src"), data()}).exitCode, 0);
    }
    const support::ToolRun items = Tool("qeb-results", {"items", "--format", "json"});
    EXPECT_NE(items.out.find("\"tests\": 8, "), std::string::npos) << items.out;
    EXPECT_NE(items.out.find("\"left_out\": 0, "), std::string::npos) << items.out;
    const std::string q1 = QuestionObject(items.out, "What do plants take in from the air?");
    EXPECT_EQ(Field(q1, "facility"), "25.0");
    EXPECT_EQ(Field(q1, "facility_today"), "62.5");
    EXPECT_EQ(Field(q1, "key_changed_answers"), "8");
  }
}

// While a program has the directory open a regrade changes nothing; its
// dry run, which only reads, still tells.
TEST_F(CourseVersionsScenario, RegradeRefusesWhileAProgramUsesTheDirectory) {
  std::vector<Question> fixed = FirstTerm();
  fixed[0].answer = 'B';
  Rebuild(fixed);
  const auto before = Scores(dir, "data");
  platform::FileSystem files(data());
  storage::DirectoryLock program(files);
  program.DeclarePresence();
  std::ostringstream out, err;
  platform::FileSystem disk(dir.path());
  EXPECT_EQ(class_tool::RegradeClass(disk, {data(), false}, out, err), 1);
  EXPECT_NE(err.str().find("run qeb-class again (nothing was changed)"), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "") << "a refusal prints no result";
  EXPECT_EQ(Scores(dir, "data"), before);
  std::ostringstream dryOut, dryErr;
  EXPECT_EQ(class_tool::RegradeClass(disk, {data(), true}, dryOut, dryErr), 0) << dryErr.str();
  EXPECT_NE(dryOut.str().find("7 of 8 tests change"), std::string::npos);
}

// A rebuild's preview tells, before anything is written, what qeb-make
// then says the rebuild does to the saved tests; the data directory stays
// byte for byte and the scratch directory is left empty. A source with a
// mistake gets its message with file and line, and no summary.
TEST_F(CourseVersionsScenario, ARebuildsPreviewTellsWhatTheRebuildThenDoes) {
  fs::copy(base_->PathOf("data"), data(), fs::copy_options::recursive);
  std::vector<Question> fixed = FirstTerm();
  fixed[0].answer = 'B';
  fixed.push_back({"Which is a consumer?", {"Rabbit", "Oak", "Moss"}, 'A'});
  WriteSource(dir, "src", fixed);
  dir.MakeDir("scratch");
  const auto before = dir.FilesIn("data");
  platform::FileSystem disk(dir.path());  // the paths below start here
  const rebuild::UpdateResult preview = rebuild::PreviewUpdate(disk, {"src", "data"}, "scratch");
  EXPECT_FALSE(preview.built);
  EXPECT_TRUE(preview.diag.errors.empty()) << preview.diag.errors.front().message;
  ASSERT_EQ(preview.summary.sections.size(), 1u);
  EXPECT_EQ(preview.summary.sections[0].key, "eco");
  EXPECT_TRUE(preview.summary.sections[0].keysChanged);
  EXPECT_EQ(dir.FilesIn("data"), before);
  EXPECT_TRUE(fs::is_empty(dir.PathOf("scratch")));

  const support::ToolRun make = support::RunTool("qeb-make", dir, {"-q", dir.PathOf("src"), data()});
  EXPECT_EQ(make.exitCode, 0) << make.err;
  EXPECT_EQ(make.out, "qeb-make: " + preview.summary.sections[0].Line() + "\n");

  dir.WriteFile("src/eco.txt", Aiken(fixed) + "What is left out?\nA. Nothing\nB. All\nANSWER: E\n");
  const rebuild::UpdateResult refused = rebuild::PreviewUpdate(disk, {"src", "data"}, "scratch");
  ASSERT_EQ(refused.diag.errors.size(), 1u);
  EXPECT_EQ(refused.diag.errors[0].place.file, "src/eco.txt");
  EXPECT_GT(refused.diag.errors[0].place.line, 0);
  EXPECT_TRUE(refused.summary.sections.empty());
  EXPECT_TRUE(fs::is_empty(dir.PathOf("scratch")));
}

// A regrade applies what its preview showed, or nothing: a test saved
// since the preview moves the directory's change count, and the regrade
// of that preview is refused without a change; a new preview then counts
// the new test too (taken on today's keys, it keeps its score).
TEST_F(CourseVersionsScenario, ARegradeOfAnOutdatedPreviewChangesNothing) {
  std::vector<Question> fixed = FirstTerm();
  fixed[0].answer = 'B';
  Rebuild(fixed);
  platform::FileSystem disk(dir.path());
  const class_tool::RegradeResult preview = class_tool::PreviewRegrade(disk, {data()});
  ASSERT_EQ(preview.status, class_tool::RegradeStatus::kPreviewed);
  EXPECT_EQ(preview.preview.changedTests, 7u);
  ASSERT_EQ(preview.preview.sections.size(), 1u);
  const class_tool::SectionRegrade& section = preview.preview.sections[0];
  EXPECT_EQ(section.sectionTitle, "Ecosystems");
  EXPECT_EQ(section.tests, 8);
  ASSERT_EQ(section.mostAffected.size(), 3u);
  EXPECT_EQ(section.mostAffected[0].name, "ANN ASH");
  EXPECT_EQ(section.mostAffected[0].after - section.mostAffected[0].before, 25.0);

  TakeTest(data(), {"IVY", "BAAA"});
  const auto saved = Scores(dir, "data");
  const class_tool::RegradeResult outdated =
      class_tool::ApplyRegrade(disk, {data(), false, preview.preview.changeCount});
  EXPECT_EQ(outdated.status, class_tool::RegradeStatus::kChangedMeanwhile);
  EXPECT_EQ(outdated.ExitCode(), 1);
  EXPECT_EQ(Scores(dir, "data"), saved);

  const class_tool::RegradeResult again = class_tool::PreviewRegrade(disk, {data()});
  ASSERT_EQ(again.preview.sections.size(), 1u);
  EXPECT_EQ(again.preview.sections[0].tests, 9);
  const class_tool::RegradeResult applied =
      class_tool::ApplyRegrade(disk, {data(), false, again.preview.changeCount});
  EXPECT_EQ(applied.status, class_tool::RegradeStatus::kRegraded);
  EXPECT_EQ(applied.preview.changedTests, 7u);
  EXPECT_NE(Scores(dir, "data"), saved);
}

// While a program uses the directory every change is refused as a result
// of its own, which names the programs, and changes nothing; the archive's
// preview, which only reads, tells what it would do and that it would be
// refused now.
TEST_F(CourseVersionsScenario, EveryChangeIsRefusedAsSuchWhileAProgramUsesTheDirectory) {
  std::vector<Question> fixed = FirstTerm();
  fixed[0].answer = 'B';
  Rebuild(fixed);
  fixed[1].answer = 'B';
  WriteSource(dir, "src", fixed);
  const auto before = dir.FilesIn("data");
  platform::FileSystem files(data());
  storage::DirectoryLock program(files);
  program.DeclarePresence();
  platform::FileSystem disk(dir.path());

  const class_tool::RegradeResult regrade = class_tool::ApplyRegrade(disk, {data()});
  EXPECT_EQ(regrade.status, class_tool::RegradeStatus::kInUse);
  EXPECT_TRUE(regrade.inUse);
  EXPECT_EQ(regrade.preview.changedTests, 7u) << "the table of what it would have done";

  const class_tool::ArchiveRequest archive{data(), dir.PathOf("term1"), 0};
  platform::SystemClock clock;
  const class_tool::ArchiveResult archived = class_tool::ApplyArchive(disk, clock, archive);
  EXPECT_EQ(archived.status, class_tool::ArchiveStatus::kInUse);
  EXPECT_TRUE(archived.inUse);
  EXPECT_EQ(archived.ExitCode(), 1);
  const class_tool::ArchiveResult previewed = class_tool::PreviewArchive(disk, archive);
  EXPECT_EQ(previewed.status, class_tool::ArchiveStatus::kPreviewed);
  EXPECT_TRUE(previewed.inUse);
  EXPECT_EQ(previewed.preview.students, 8u);
  EXPECT_EQ(previewed.preview.savedTests, 8u);
  EXPECT_EQ(previewed.preview.keptTests, 0u);

  const rebuild::UpdateResult update = rebuild::UpdateCourse(disk, {dir.PathOf("src"), data()});
  EXPECT_FALSE(update.built);
  EXPECT_TRUE(update.diag.inUse);
  ASSERT_EQ(update.diag.errors.size(), 1u);
  EXPECT_EQ(update.diag.errors[0].message, update.diag.inUse->message);

  for (const std::string& message : {regrade.message, archived.message, update.diag.inUse->message})
    EXPECT_NE(message.find("in use by a running qeb program"), std::string::npos) << message;
  EXPECT_EQ(dir.FilesIn("data"), before);
  EXPECT_FALSE(fs::exists(dir.PathOf("term1")));
}

// The CSV rows of the class, each cut after its percentage: "ASH,ANN,1,4,3,75".
std::vector<std::string> Scored(const std::string& csv) {
  std::vector<std::string> rows;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
    if (fields.size() < 9) continue;
    rows.push_back(fields[0] + "," + fields[1] + "," + fields[5] + "," + fields[6] + "," + fields[7] + "," +
                   fields[8]);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// A regrade changes the tests it rescores and nothing else: ASH took the
// section again on today's questions, so that test (the next in ASH's
// chain) keeps its answers and its details byte for byte, whatever the
// course change (a key alone, a key with questions moved and added, a key
// of a question that got a name).
TEST_F(CourseVersionsScenario, ARegradeChangesOnlyTheTestsItRescores) {
  struct Case {
    const char* name;
    std::vector<Question> questions;
    std::string again;  // ASH's letters the second time
    std::string ashAgain;
  };
  const std::vector<Question> first = FirstTerm();
  std::vector<Question> keyed = first;
  keyed[0].answer = 'B';
  const Question consumer{"Which is a consumer?", {"Rabbit", "Oak", "Moss"}, 'A'};
  std::vector<Question> moved = {keyed[1], consumer, keyed[2], keyed[3], keyed[0]};
  std::vector<Question> named = keyed;
  named[0].name = "plants";
  const std::vector<Case> cases = {
      {"a key changed", keyed, "BBAA", "ASH,ANN,2,4,3,75"},
      {"a key changed, its question moved behind an added one", moved, "AAAAA", "ASH,ANN,2,5,4,80"},
      {"a key changed on a question that got a name", named, "BBAA", "ASH,ANN,2,4,3,75"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data());
    Rebuild(c.questions);
    TakeAgain(data(), {"ASH", c.again});
    const std::string responses = dir.ReadFile("data/QEB~RSP.DAT");
    const std::string details = dir.ReadFile("data/QEB~DET.DAT");
    const support::ToolRun regrade = Tool("qeb-class", {"regrade"});
    EXPECT_EQ(regrade.exitCode, 0) << regrade.err;
    EXPECT_NE(regrade.out.find("qeb-class: regraded 7 tests in "), std::string::npos) << regrade.out;
    // The second test is the files' last record and entry.
    const std::string responsesNow = dir.ReadFile("data/QEB~RSP.DAT");
    const std::string detailsNow = dir.ReadFile("data/QEB~DET.DAT");
    ASSERT_EQ(responsesNow.size(), responses.size());
    ASSERT_EQ(detailsNow.size(), details.size());
    EXPECT_EQ(responsesNow.substr(responses.size() - students::kResponseRecordSize),
              responses.substr(responses.size() - students::kResponseRecordSize));
    EXPECT_EQ(detailsNow.substr(details.size() - students::kDetailsEntrySize),
              details.substr(details.size() - students::kDetailsEntrySize));
    EXPECT_EQ(Scored(Tool("qeb-results", {}).out),
              (std::vector<std::string>{"ASH,ANN,1,4,4,100", c.ashAgain, "BIRCH,ANN,1,4,4,100",
                                        "CEDAR,ANN,1,4,4,100", "DALE,ANN,1,4,3,75", "ELM,ANN,1,4,2,50",
                                        "FERN,ANN,1,4,1,25", "GALE,ANN,1,4,0,0", "HAZEL,ANN,1,4,3,75"}));
    EXPECT_EQ(Tool("qeb-class", {"regrade", "--dry-run"}).out,
              "qeb-class: every saved test scores by today's keys as it was saved; nothing to regrade\n");
  }
}

// A test saved after the regrade read the class and before it claimed the
// directory moves the change count: the regrade is refused and changes
// nothing, and prints no result.
TEST_F(CourseVersionsScenario, ATestSavedBetweenTheRegradesReadingAndItsClaimIsRefused) {
  std::vector<Question> fixed = FirstTerm();
  fixed[0].answer = 'B';
  Rebuild(fixed);
  platform::FileSystem disk(dir.path());
  bool saved = false;
  // The claim's first lock of the lock file: the class was read before it.
  disk.SetFaultHook([&](const platform::FileOp& op) {
    if (!saved && op.kind == platform::FileOpKind::kLock && op.name == storage::kLockFileName) {
      saved = true;
      TakeTest(data(), {"IVY", "BAAA"});
    }
    return 0;
  });
  std::ostringstream out, err;
  const class_tool::RegradeResult result = class_tool::ApplyRegrade(disk, {data()});
  disk.SetFaultHook(nullptr);
  ASSERT_TRUE(saved);
  EXPECT_EQ(result.status, class_tool::RegradeStatus::kChangedMeanwhile);
  EXPECT_EQ(result.ExitCode(), 1);
  class_tool::TellRegrade(result, data(), out, err);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("(nothing was changed)"), std::string::npos) << err.str();
  // IVY's test is there, and every test keeps the score it was saved with.
  const std::vector<std::string> rows = Scored(Tool("qeb-results", {}).out);
  EXPECT_EQ(rows, (std::vector<std::string>{"ASH,ANN,1,4,3,75", "BIRCH,ANN,1,4,3,75", "CEDAR,ANN,1,4,3,75",
                                            "DALE,ANN,1,4,2,50", "ELM,ANN,1,4,3,75", "FERN,ANN,1,4,2,50",
                                            "GALE,ANN,1,4,0,0", "HAZEL,ANN,1,4,2,50", "IVY,ANN,1,4,4,100"}));
}

// A regrade writes as a save does: the journal made durable first, then
// each file it changes (the versions file, the details, the responses),
// then the journal's end, which commits: each needed for a power cut to
// leave the old scores or the new.
TEST_F(CourseVersionsScenario, ARegradeSyncsTheJournalThenEachFileItChanges) {
  std::vector<Question> fixed = FirstTerm();
  fixed[0].answer = 'B';
  Rebuild(fixed);
  platform::FileSystem disk(dir.path());
  std::vector<std::string> syncs;
  disk.SetFaultHook([&syncs](const platform::FileOp& op) {
    if (op.kind == platform::FileOpKind::kSync) syncs.push_back(op.name);
    return 0;
  });
  std::ostringstream out, err;
  ASSERT_EQ(class_tool::RegradeClass(disk, {data(), false}, out, err), 0) << err.str();
  disk.SetFaultHook(nullptr);
  EXPECT_EQ(syncs, (std::vector<std::string>{storage::kJournalName, students::kVersionsFileName,
                                             students::kDetailsFileName, students::kResponseFileName,
                                             storage::kJournalName}));
}

// The version a regrade scores its tests on is recorded: after the next
// rebuild every regraded test is still followed, with its new score.
TEST_F(CourseVersionsScenario, RegradedTestsAreFollowedThroughTheNextRebuild) {
  std::vector<Question> fixed = FirstTerm();
  fixed[0].answer = 'B';
  Rebuild(fixed);
  ASSERT_EQ(Tool("qeb-class", {"regrade"}).exitCode, 0);
  fixed.push_back({"Which is a consumer?", {"Rabbit", "Oak", "Moss"}, 'A'});
  WriteSource(dir, "src", fixed);
  ASSERT_EQ(support::RunTool("qeb-make", dir, {"-q", dir.PathOf("src"), data()}).exitCode, 0);
  const support::ToolRun items = Tool("qeb-results", {"items", "--format", "json"});
  EXPECT_NE(items.out.find("\"tests\": 8, "), std::string::npos) << items.out;
  EXPECT_NE(items.out.find("\"left_out\": 0, "), std::string::npos) << items.out;
  const std::string q1 = QuestionObject(items.out, "What do plants take in from the air?");
  EXPECT_EQ(Field(q1, "attempts"), "8");
  EXPECT_EQ(Field(q1, "facility"), "62.5");
  // GALE's C is wrong by either key: that test kept its version.
  EXPECT_EQ(Field(q1, "key_changed_answers"), "1");
}

// Tests saved before versions were kept, on a section rebuilt twice with
// the same question keys: a test saved in between records the version the
// first rebuild made, but the old tests are followed through the version
// the first rebuild replaced, the first the file holds of those keys.
TEST_F(CourseVersionsScenario, TestsSavedBeforeVersionsAreFollowedThroughTheFirstVersionRecorded) {
  fs::copy(base_->PathOf("data"), dir.PathOf("data"), fs::copy_options::recursive);
  SavedBeforeVersions(dir);
  std::vector<Question> questions = FirstTerm();
  questions[1].choices = {"Fox", "Grass", "Hawk", "Mushroom"};
  questions[1].answer = 'B';
  WriteSource(dir, "src", questions);
  ASSERT_EQ(support::RunTool("qeb-make", dir, {"-q", dir.PathOf("src"), data()}).exitCode, 0);
  TakeTest(data(), {"IVY", "ABAA"});
  questions[3].choices[3] = "The sun";
  WriteSource(dir, "src", questions);
  ASSERT_EQ(support::RunTool("qeb-make", dir, {"-q", dir.PathOf("src"), data()}).exitCode, 0);
  const support::ToolRun items = Tool("qeb-results", {"items", "--format", "json"});
  EXPECT_NE(items.out.find("\"tests\": 9, "), std::string::npos) << items.out;
  EXPECT_NE(items.out.find("\"left_out\": 0, "), std::string::npos) << items.out;
  // Grass, chosen as A by five of the class and as B by IVY, is B today.
  const std::string q2 = QuestionObject(items.out, "Which organism is a producer?");
  EXPECT_EQ(Field(q2, "choices"), "{\"A\": 2, \"B\": 6, \"C\": 1, \"D\": 0}");
  EXPECT_EQ(Field(q2, "facility"), "66.7");
}

// The rebuild's summary over two rebuilds: a key changed on a question
// that also moved counts the saved tests that answered that question (one
// test took it, on the version that added it); a named question whose
// text was edited is the same question, reworded.
TEST_F(CourseVersionsScenario, TheRebuildSummaryFollowsAMovedKeyAndANamedQuestionsNewText) {
  struct Case {
    const char* name;
    std::vector<Question> between;  // built first, then IVY takes the section
    std::vector<Question> last;
    std::string made;
  };
  const std::vector<Question> first = FirstTerm();
  const Question consumer{"Which is a consumer?", {"Rabbit", "Oak", "Moss"}, 'A'};
  std::vector<Question> added = first;
  added.push_back(consumer);
  Question consumerKeyed = consumer;
  consumerKeyed.answer = 'B';
  std::vector<Question> moved = {consumerKeyed, first[0], first[1], first[2], first[3]};
  std::vector<Question> named = first;
  named[0].name = "plants";
  std::vector<Question> reworded = named;
  reworded[0].stem = "Which gas do plants take in from the air?";
  const std::vector<Case> cases = {
      {"a key changed on a moved question", added, moved,
       "Ecosystems: 1 question moved, 1 key changed (eco-1: A -> B, answered in 1 saved test)"},
      {"a named question reworded", named, reworded, "Ecosystems: 1 question reworded; saved tests keep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data());
    Rebuild(c.between);
    TakeTest(data(), {"IVY", std::string(c.between.size(), 'A')});
    WriteSource(dir, "src", c.last);
    const support::ToolRun make = support::RunTool("qeb-make", dir, {"-q", dir.PathOf("src"), data()});
    EXPECT_EQ(make.exitCode, 0) << make.err;
    EXPECT_NE(make.out.find("qeb-make: " + c.made), std::string::npos) << make.out;
  }
}

}  // namespace
}  // namespace qeb

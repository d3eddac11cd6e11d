// Real processes killed at a random moment: a child process runs the whole
// program headless on a copy of the sample course, signs new students on
// one after another and has each take a test; the test kills it with
// SIGKILL part-way, then opens the directory as the next program would and
// checks that nothing is broken: the key tree is sound, every course item
// reads back exactly, every student key names a record of its name, every
// chain of saved answers runs to its last record, every saved test has its
// details (saved in the same transaction), and the students added and the
// tests saved are the first ones of the script.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "course/course_build.h"
#include "course/course_reader.h"
#include "itemdb/item_db_open.h"
#include "itemdb/key_walk.h"
#include "platform/record_file.h"
#include "shared/course_layout.h"
#include "storage/directory_lock.h"
#include "students/response_walk.h"
#include "students/student_file.h"
#include "students/student_state.h"
#include "students/test_details.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace qeb::course {
namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(QEB_SOURCE_DIR) + "/sample/course";
constexpr int kStudents = 12;
constexpr int kRounds = 6;

std::string LastName(int i) {
  return "KILL" + std::string(1, static_cast<char>('A' + i % 26)) +
         std::string(1, static_cast<char>('A' + i / 26));
}

// Each student signs on, is added, takes "Rivers and Lakes" of the first
// test (nine questions, each answered with the first choice), and goes back
// to sign-on.
std::string SignOnScript() {
  std::string script = "<SNAP:welcome> ";
  for (int i = 0; i < kStudents; ++i) {
    script += "ann<CR>" + LastName(i) + "<CR>y<CR><CR><CR><CR>";
    for (int q = 0; q < 9; ++q) script += "<DOWN><CR>";
    script += "<CR>o<CR><ESC><CR><ESC><CR>";
  }
  return script + "<ESC> ";
}

// Runs the program in a child process; returns its pid.
pid_t StartProgram(const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    support::ProgramRun run(dir, dir);
    const RunOutcome out = run.Run(SignOnScript());
    ::_exit(out.exitCode == 0 && !run.scriptRanOut ? 0 : 1);
  }
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

struct Opened {
  explicit Opened(const std::string& dir) : files(dir), directory(files), db(files, nodes) {
    directory.Lock().Acquire(platform::LockMode::kShared);  // rolls back what the killed program left
    db.directory = &directory;
    itemdb::OpenItemDb(db);
  }
  ~Opened() {
    itemdb::CloseItemDb(db);
    directory.Lock().Release();
  }
  platform::FileSystem files;
  storage::DataDirectory directory;
  common::NodePool nodes;
  itemdb::ItemDb db;
};

// Returns how many students of the script were added.
int ExpectSound(const support::ScratchDir& dir, const std::string& sub, const DataPlan& plan) {
  Opened data(dir.PathOf(sub));
  EXPECT_EQ(itemdb::CheckKeyTree(data.db.keyFile), std::vector<std::string>{});
  for (const BankPlan& bank : plan.banks)
    for (const Item& item : bank.items) {
      common::LineList lines = nullptr;
      int count = 0;
      itemdb::FetchItem(data.db, item.key, 0, lines, count);
      std::vector<std::string> got;
      for (common::LineNode* node = lines; node != nullptr; node = node->Next) got.push_back(node->Text);
      common::FreeLineList(data.nodes, lines);
      EXPECT_EQ(got, item.lines) << item.key;
    }
  const std::string studentFile = sub + "/QEB~STU.DAT";
  const std::string students = dir.Exists(studentFile) ? dir.ReadFile(studentFile) : std::string();
  platform::RecordFile studentRecords;
  studentRecords.Assign(data.files, students::kStudentFileName, students::kStudentRecordSize);
  platform::RecordFile responses;
  responses.Assign(data.files, students::kResponseFileName, students::kResponseRecordSize);
  const bool haveResponses = responses.TryOpenReadOnly() == 0;
  const bool haveStudents = studentRecords.TryOpenReadOnly() == 0;
  students::DetailsFile details;
  details.Read(data.files);
  EXPECT_EQ(details.Problem(), "");
  bool gap = false;
  bool testMissing = false;
  int added = 0;
  for (int i = 0; i < kStudents; ++i) {
    const std::string name = "ANN " + LastName(i);
    const std::int16_t recNo = data.db.keyFile.KeySearch(itemdb::KeySearchMode::kFind, name).record;
    if (recNo == -1 || data.db.keyFile.KeyCurrentKey() != name) {
      gap = true;
      continue;
    }
    EXPECT_FALSE(gap) << name << " was added after a student before it was lost";
    EXPECT_FALSE(testMissing) << name << " was added after a student whose test was lost";
    EXPECT_LT(static_cast<std::size_t>(recNo) * 58, students.size()) << name;
    if (static_cast<std::size_t>(recNo) * 58 < students.size()) {
      EXPECT_EQ(students.substr(static_cast<std::size_t>(recNo) * 58 + 1, name.size()), name);
    }
    // Its chain: nothing, or the one test it took, ending at LastResponse.
    if (haveStudents && recNo < studentRecords.Size()) {
      students::StudentBytes bytes{};
      studentRecords.Seek(recNo);
      studentRecords.Read(bytes.data());
      const students::StudentRecord record = students::UnpackStudent(bytes);
      std::int16_t last = -1;
      int tests = 0;
      if (haveResponses) {
        const students::ChainEnd end = students::WalkResponseChain(
            responses, record.FirstResponse, [&](std::int16_t at, const students::ResponseRecord& r) {
              last = at;
              if (r.QuestionBase == 0) ++tests;
              EXPECT_EQ(r.Name, name);
              const std::optional<students::TestDetails> saved = details.For(at, r);
              EXPECT_TRUE(saved.has_value()) << name << ": record " << at;
              if (saved) {
                EXPECT_EQ(saved->Account, "pupil");
              }
            });
        EXPECT_EQ(end, students::ChainEnd::kComplete) << name;
      }
      EXPECT_EQ(last, record.LastResponse) << name;
      EXPECT_LE(tests, 1) << name;
      if (tests == 0) testMissing = true;
    }
    ++added;
  }
  return added;
}

TEST(KillSafety, AProgramKilledWhileStudentsSignOnAndTakeTestsLeavesASoundDirectory) {
  support::ScratchDir dir;
  Diagnostics diag;
  BuildFigures figures;
  ASSERT_TRUE(BuildCourse(kSample, dir.PathOf("course"), diag, figures));
  const DataPlan plan = LayOutCourse(ReadCourseSource(kSample, diag), diag);

  // One whole run first: how long the script takes, and that it works.
  fs::copy(dir.PathOf("course"), dir.PathOf("whole"));
  const auto start = std::chrono::steady_clock::now();
  const int status = WaitFor(StartProgram(dir.PathOf("whole")));
  const auto whole = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ExpectSound(dir, "whole", plan), kStudents);
  EXPECT_EQ(dir.ReadFile("whole/QEB~RSP.DAT").size(), kStudents * students::kResponseRecordSize)
      << "every student's test is saved";

  std::mt19937 draw(20261213);
  const auto wholeUs = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
  for (int round = 0; round < kRounds; ++round) {
    const std::string copy = "round" + std::to_string(round);
    fs::copy(dir.PathOf("course"), dir.PathOf(copy));
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long>(0, wholeUs)(draw));
    SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us of " + std::to_string(wholeUs));
    const pid_t pid = StartProgram(dir.PathOf(copy));
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    WaitFor(pid);
    ExpectSound(dir, copy, plan);
  }
}

}  // namespace
}  // namespace qeb::course

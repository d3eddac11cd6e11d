// Many tabs at once, as a class in a computer room: every finished test is
// saved, a tab that drops its connection mid-test takes only its own
// program with it, and the data directory stays whole.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "web_rig.h"

namespace qeb::web::testing {
namespace {

int SavedTestCount(const std::string& dataDir) {
  const CommandResult csv = RunCommand({BuiltProgram("tools/qeb-results"), dataDir});
  std::istringstream lines(csv.output);
  std::string line;
  int count = -1;  // the header
  while (std::getline(lines, line)) ++count;
  return count;
}

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::string StudentName(int i) {
  std::string last;
  for (int n = i; last.empty() || n > 0; n /= 26) last += static_cast<char>('a' + n % 26);
  return last;
}

TEST(QebWebLoad, FortyTabsTakeThreeTestsEach) {
  constexpr int kTabs = 40;
  SampleCourse course;
  ServerProcess server({course.Dir(), "--per-address", "64"});
  std::atomic<int> finished{0};
  std::vector<std::thread> students;
  for (int i = 0; i < kTabs; ++i) {
    students.emplace_back([&, i] {
      BrowserTab tab(server.Port());
      if (!SignOnToSections(tab, "load", StudentName(i))) return;
      for (int test = 0; test < 3; ++test) {
        if (!TakeTest(tab) || !BackToSections(tab)) return;
        ++finished;
      }
    });
  }
  for (std::thread& student : students) student.join();
  EXPECT_EQ(finished.load(), 3 * kTabs);
  EXPECT_EQ(SavedTestCount(course.Dir()), 3 * kTabs);
  EXPECT_TRUE(Eventually([&] { return server.Programs().empty(); }, 2s));
  EXPECT_EQ(RunCommand({BuiltProgram("tools/qeb-dump"), "check", course.Dir()}).status, 0);
  EXPECT_EQ(server.Terminate(), 0);
}

TEST(QebWebLoad, TabsThatDropMidTestTakeOnlyTheirOwnPrograms) {
  constexpr int kTabs = 30;
  SampleCourse course;
  ServerProcess server({course.Dir(), "--per-address", "64"});
  std::atomic<int> saved{0}, dropped{0}, stayingDone{0};
  std::atomic<bool> release{false};
  std::vector<std::thread> students;
  for (int i = 0; i < kTabs; ++i) {
    students.emplace_back([&, i] {
      BrowserTab tab(server.Port());
      if (!SignOnToSections(tab, "drop", StudentName(i))) return;
      if (i % 3 == 0) {
        // A third drop their connection in the middle of a test.
        tab.Send("\r");
        if (AnswerSome(tab, 2)) {
          tab.Reset();
          ++dropped;
        }
        return;
      }
      if (TakeTest(tab) && BackToSections(tab)) ++saved;
      ++stayingDone;
      while (!release) std::this_thread::sleep_for(20ms);
    });
  }
  constexpr int kStaying = kTabs - (kTabs + 2) / 3;
  ASSERT_TRUE(Eventually([&] { return stayingDone == kStaying && dropped == kTabs - kStaying; }, 300s));
  // Every dropped tab's program is gone; the others still run.
  EXPECT_TRUE(Eventually([&] { return server.Programs().size() == static_cast<std::size_t>(kStaying); }, 2s))
      << server.Programs().size();
  release = true;
  for (std::thread& student : students) student.join();
  EXPECT_EQ(saved.load(), kStaying);
  EXPECT_EQ(SavedTestCount(course.Dir()), kStaying);
  EXPECT_TRUE(Eventually([&] { return server.Programs().empty(); }, 2s));
  // No journal left live: the check finds nothing to roll back.
  const CommandResult check = RunCommand({BuiltProgram("tools/qeb-dump"), "check", course.Dir()});
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(server.Terminate(), 0);
}

}  // namespace
}  // namespace qeb::web::testing

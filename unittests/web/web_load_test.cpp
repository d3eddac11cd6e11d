// Many tabs at once, as a class in a computer room: every finished test is
// saved, a tab that drops its connection mid-test takes only its own
// program with it, and the data directory stays whole.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <iostream>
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

// One laptop opens more connections than qeb-web has descriptors, half of
// them idle and half sending a request a byte at a time; a student at
// another computer still gets the page and a session, and the flood costs
// qeb-web little processor time (measured into the log).
TEST(QebWebLoad, AFloodFromOneAddressLeavesTheRoomOpenToTheOthers) {
  constexpr long kServerDescriptors = 256;
  constexpr int kFlood = 400;
  rlimit own{};
  ::getrlimit(RLIMIT_NOFILE, &own);
  if (own.rlim_max < kFlood + 200) GTEST_SKIP() << "the test needs " << kFlood + 200 << " descriptors";
  own.rlim_cur = own.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &own);
  SampleCourse course;
  ServerProcess server({course.Dir(), "--max-sessions", "16"}, {}, kServerDescriptors);
  using boost::asio::ip::tcp;
  boost::asio::io_context io;
  const tcp::endpoint to(boost::asio::ip::make_address("127.0.0.1"), server.Port());
  std::vector<std::unique_ptr<tcp::socket>> flood;
  const auto cpuAtStart = server.CpuTime();
  for (int i = 0; i < kFlood; ++i) {
    auto socket = std::make_unique<tcp::socket>(io);
    boost::system::error_code error;
    socket->open(tcp::v4(), error);
    socket->bind(tcp::endpoint(boost::asio::ip::make_address("127.0.0.2"), 0), error);
    socket->connect(to, error);
    if (error) continue;
    if (i % 2 == 1) boost::asio::write(*socket, boost::asio::buffer(std::string("G")), error);
    flood.push_back(std::move(socket));
  }
  const auto drip = [&] {
    for (std::size_t i = 1; i < flood.size(); i += 2) {
      boost::system::error_code ignored;
      boost::asio::write(*flood[i], boost::asio::buffer(std::string("E")), ignored);
    }
  };
  drip();
  const auto asked = std::chrono::steady_clock::now();
  const HttpAnswer page = HttpGet(server.Port(), "/", "", "127.0.0.3");
  const auto pageTime = std::chrono::steady_clock::now() - asked;
  EXPECT_EQ(page.status, 200);
  BrowserTab tab(server.Port(), TabRequest{std::nullopt, "", "127.0.0.3", {}});
  EXPECT_TRUE(tab.WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s)) << tab.HandshakeError();
  const auto sessionTime = std::chrono::steady_clock::now() - asked;
  // The flood goes on for a while: a byte now and then on the slow ones.
  const auto cpuBefore = server.CpuTime();
  for (int second = 0; second < 6; ++second) {
    tab.WaitUntil([](const VirtualScreen&) { return false; }, 1s);
    if (second % 2 == 1) drip();
  }
  const auto cpuDuring = server.CpuTime() - cpuBefore;
  std::cout << "flood of " << flood.size() << " connections from 127.0.0.2: page for 127.0.0.3 after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(pageTime).count()
            << " ms, its session after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(sessionTime).count()
            << " ms; qeb-web's processor time " << (cpuBefore - cpuAtStart).count()
            << " ms while the flood came, " << cpuDuring.count() << " ms in the 6 s after" << std::endl;
  // Still serving the other address, and the room's session is whole.
  EXPECT_EQ(HttpGet(server.Port(), "/", "", "127.0.0.3").status, 200);
  tab.Send("\r");
  EXPECT_TRUE(tab.WaitFor("Enter your FIRST name:"));
  EXPECT_EQ(server.Terminate(), 0);
}

}  // namespace
}  // namespace qeb::web::testing

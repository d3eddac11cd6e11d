// qeb-web's costs, measured on the sample course with the real server and
// program (run it on a release build; see scripts/bench_web.sh):
//  - the time from a key sent by a tab to the screen update arriving, p50
//    and p99, with 1 and with 40 tabs taking tests at once: each tab moves
//    the highlight down and up on every question (both keys timed), then
//    answers it;
//  - the bytes a highlight move sends to the tab;
//  - qeb-web's own memory per session (resident size with 40 sessions less
//    with none, over 40), beside the program's own;
//  - the same highlight move on a console through tmux: tmux runs the
//    program, a client attached on a pseudo-terminal of this process gets
//    the key.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "web_rig.h"

namespace {

using namespace qeb::web::testing;
using Latencies = std::vector<double>;  // milliseconds

constexpr const char* kDown = "\x1bOB";
constexpr const char* kUp = "\x1bOA";

double Percentile(Latencies values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1,
                         static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

struct Run {
  Latencies latencies;
  std::vector<long> moveBytes;
  long serverKbLoaded = 0;
  long programKb = 0;
};

// tabs tabs take tests for the given number of questions each.
Run TakeTests(int tabs, int questions, std::mutex& lock, long& serverKbIdle) {
  SampleCourse course;
  ServerProcess server({course.Dir(), "--per-address", "64"});
  std::this_thread::sleep_for(300ms);
  serverKbIdle = ResidentKb(server.Pid());
  Run run;
  std::atomic<int> ready{0};
  std::atomic<bool> measured{false};
  std::vector<std::thread> students;
  for (int i = 0; i < tabs; ++i) {
    students.emplace_back([&, i] {
      BrowserTab tab(server.Port());
      std::string last;
      for (int n = i; last.empty() || n > 0; n /= 26) last += static_cast<char>('a' + n % 26);
      auto failed = [&](const char* where) {
        std::lock_guard<std::mutex> guard(lock);
        std::fprintf(stderr, "tab %d stopped %s:\n%s\n", i, where, tab.Screen().Text().c_str());
      };
      if (!SignOnToSections(tab, "bench", last)) return failed("signing on");
      tab.Send("\r");
      if (!tab.WaitFor("Choose an answer, Skip the question, or Cancel the test."))
        return failed("at the test");
      if (++ready == tabs) {
        std::lock_guard<std::mutex> guard(lock);
        run.serverKbLoaded = ResidentKb(server.Pid());
        for (pid_t program : server.Programs()) run.programKb += ResidentKb(program);
        measured = true;
      }
      Latencies mine;
      std::vector<long> bytes;
      for (int q = 0; q < questions; ++q) {
        for (const char* key : {kDown, kUp}) {
          const long before = tab.BytesReceived();
          if (const auto took = tab.KeyToScreen(key)) {
            mine.push_back(std::chrono::duration<double, std::milli>(*took).count());
            // The rest of the update, if it came in more than one message.
            tab.WaitUntil([](const VirtualScreen&) { return false; }, 30ms);
            bytes.push_back(tab.BytesReceived() - before);
          }
        }
        if (!AnswerSome(tab, 1)) return failed("answering");
        if (tab.Screen().Shows("Percentage Score:")) {
          if (!BackToSections(tab)) return failed("after the result");
          tab.Send("\r");
          if (!tab.WaitFor("Choose an answer, Skip the question, or Cancel the test."))
            return failed("at the next test");
        }
      }
      std::lock_guard<std::mutex> guard(lock);
      run.latencies.insert(run.latencies.end(), mine.begin(), mine.end());
      run.moveBytes.insert(run.moveBytes.end(), bytes.begin(), bytes.end());
    });
  }
  for (std::thread& student : students) student.join();
  if (!measured) run.serverKbLoaded = 0;
  return run;
}

// The program under tmux; a tmux client on a pseudo-terminal of 80 x 25
// (no status line, so the program gets all 25 rows) takes the keys.
Latencies ThroughTmux(int moves) {
  SampleCourse course;
  const std::string link = course.Dir() + "/QEB";
  std::filesystem::create_symlink(BuiltProgram("qeb"), link);
  const std::string socket = course.Scratch().PathOf("tmux.sock");
  RunCommand({"/usr/bin/tmux",
              "-S",
              socket,
              "new-session",
              "-d",
              "-x",
              "80",
              "-y",
              "25",
              "-c",
              course.Dir(),
              "env",
              "TERM=tmux-256color",
              "LANG=C.UTF-8",
              link,
              ";",
              "set-option",
              "-g",
              "status",
              "off"},
             {"TERM=xterm-256color"});
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t client = ::forkpty(&master, nullptr, nullptr, &size);
  if (client == 0) {
    ::setenv("TERM", "xterm-256color", 1);
    ::execl("/usr/bin/tmux", "tmux", "-S", socket.c_str(), "attach", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  VirtualScreen screen;
  auto drain = [&](int ms) {
    char buffer[8192];
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, ms) > 0) {
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) return;
      screen.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
  };
  auto send = [&](const std::string& keys) {
    if (::write(master, keys.data(), keys.size()) < 0) return;
  };
  auto waitFor = [&](const char* text) {
    for (int i = 0; i < 300 && !screen.Shows(text); ++i) drain(20);
    return screen.Shows(text);
  };
  Latencies latencies;
  if (waitFor("Velmor QEB Assessment Test, Ver. 2.1")) {
    send("\r");
    waitFor("Enter your FIRST name:");
    send("tmux\r");
    waitFor("Enter your LAST name:");
    send("bench\r");
    waitFor("Do you wish to add");
    send("y\r");
    if (waitFor("Please make a selection and press RETURN.")) {
      drain(200);
      for (int i = 0; i < moves; ++i) {
        const auto start = std::chrono::steady_clock::now();
        send(i % 2 == 0 ? kDown : kUp);
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 5000) > 0)
          latencies.push_back(
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        drain(30);
      }
    }
  }
  ::kill(client, SIGHUP);
  ::close(master);
  ::waitpid(client, nullptr, 0);
  RunCommand({"/usr/bin/tmux", "-S", socket, "kill-server"});
  return latencies;
}

void Report(const char* what, const Latencies& latencies) {
  std::printf("%-44s %6zu keys  p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", what, latencies.size(),
              Percentile(latencies, 0.50), Percentile(latencies, 0.99), Percentile(latencies, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
  const int questions = argc > 1 ? std::atoi(argv[1]) : 40;
  std::mutex lock;
  long idleKb = 0;
  const Run one = TakeTests(1, questions * 4, lock, idleKb);
  Report("key to screen, 1 tab", one.latencies);
  const Run forty = TakeTests(40, questions, lock, idleKb);
  Report("key to screen, 40 tabs taking tests", forty.latencies);
  if (std::filesystem::exists("/usr/bin/tmux"))
    Report("the same key through tmux on a console", ThroughTmux(200));
  if (!forty.moveBytes.empty()) {
    std::vector<long> bytes = forty.moveBytes;
    std::sort(bytes.begin(), bytes.end());
    std::printf("bytes per highlight move: median %ld, max %ld\n", bytes[bytes.size() / 2], bytes.back());
  }
  std::printf("qeb-web resident: %ld KB idle, %ld KB with 40 sessions: %.0f KB per session\n", idleKb,
              forty.serverKbLoaded, static_cast<double>(forty.serverKbLoaded - idleKb) / 40.0);
  std::printf("the programs' own resident size: %.0f KB per session\n",
              static_cast<double>(forty.programKb) / 40.0);
  return 0;
}

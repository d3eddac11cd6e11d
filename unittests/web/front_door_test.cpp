// Who decides what runs and who may reach it: the program qeb-web found at
// start is what every tab runs, whatever the data directory's link becomes;
// only this server's names and pages open sessions; a proxy vouches for
// its clients only when trusted; a start that cannot work says why.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <filesystem>
#include <thread>

#include "client_message.h"
#include "web_rig.h"

namespace qeb::web::testing {
namespace {

namespace fs = std::filesystem;

// Tests wait for this title as the sign that the program's first screen has reached the tab.
constexpr const char* kTitle = "Velmor QEB Assessment Test, Ver. 2.1";

// A stand-in program in a folder of the test's own (only its account can
// change it), made executable.
std::string StandIn(const support::ScratchDir& scratch, const std::string& name, const std::string& script) {
  scratch.WriteFile(name, script);
  // The script is made executable (0755) and its full path returned, ready for --program or as a
  // link target.
  const std::string path = scratch.PathOf(name);
  ::chmod(path.c_str(), 0755);
  return path;
}

// /proc/PID/exe names the file the process is actually running. The error_code overload returns an
// empty path instead of throwing, for example when the process has already ended, so a comparison
// fails rather than the test aborting.
std::string ExeOf(pid_t pid) {
  std::error_code error;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
}

TEST(QebWebDoor, EveryTabRunsTheProgramFoundAtStartWhateverTheLinkBecomes) {
  struct Case {
    bool swapBeforeStart;
    bool programGiven;
  };
  // The four cases combine swapping the link before start or while serving with naming the program
  // through --program or not.
  const Case cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  // canonical resolves every link, matching the fully resolved path that /proc reports.
  const std::string realProgram = fs::canonical(BuiltProgram("qeb")).string();
  for (const Case& c : cases) {
    const std::string what =
        std::string(c.swapBeforeStart ? "link swapped before start" : "link swapped while serving") +
        (c.programGiven ? ", --program" : "");
    SampleCourse course;
    // What a student would put there: it leaves a file behind when it runs.
    const std::string ran = course.Scratch().PathOf("script-ran");
    // The script leaves a file behind when it runs, so any run of it is detected after the tabs
    // close.
    const std::string script =
        StandIn(course.Scratch(), "bin/evil", "#!/bin/sh\ntouch " + ran + "\necho owned\nsleep 5\n");
    const std::string link = course.Dir() + "/QEB";
    // create_symlink fails if the name already exists, so the old link is removed first; the error
    // is ignored because there may be no link yet.
    const auto swap = [&] {
      std::error_code ignored;
      fs::remove(link, ignored);
      fs::create_symlink(script, link);
    };
    if (c.swapBeforeStart) swap();
    std::vector<std::string> args = {course.Dir()};
    if (c.programGiven) args.insert(args.end(), {"--program", BuiltProgram("qeb")});
    ServerProcess server(args);
    // In the serving case, a first tab proves the server is running the real program before the
    // link changes.
    if (!c.swapBeforeStart) {
      BrowserTab first(server.Port());
      ASSERT_TRUE(first.WaitFor(kTitle, 60s)) << what;
      swap();
    }
    for (int tab = 0; tab < 2; ++tab) {
      BrowserTab next(server.Port());
      EXPECT_TRUE(next.WaitFor(kTitle, 60s)) << what << ": " << next.Screen().Text();
      // Every program the server has started must be the real one, including those started for
      // tabs opened after the swap.
      for (pid_t pid : server.Programs()) EXPECT_EQ(ExeOf(pid), realProgram) << what;
    }
    EXPECT_FALSE(fs::exists(ran)) << what;
    // The server must only read the link, never rewrite or repair it.
    EXPECT_EQ(fs::read_symlink(link), script) << what << ": qeb-web changed the link";
  }
}

TEST(QebWebDoor, OnlyThisServersNamesGetThePageAndOnlyItsPagesASession) {
  SampleCourse course;
  ServerProcess server({course.Dir(), "--allow-host", "qeb.school.example"});
  const std::string port = std::to_string(server.Port());
  struct Case {
    std::string what, host, origin;
    int pageStatus;
    bool session;
  };
  // The refusals come first: none of them may start a program.
  const Case cases[] = {
      {"a rebinding name with its own origin", "evil.example:" + port, "http://evil.example:" + port, 421,
       false},
      {"a rebinding name that ends in ours", "qeb.school.example.evil.example",
       "http://qeb.school.example.evil.example", 421, false},
      {"a port mismatch", "127.0.0.1:" + port, "http://127.0.0.1:" + std::to_string(server.Port() + 1), 200,
       false},
      {"an https origin over plain HTTP", "qeb.school.example", "https://qeb.school.example", 200, false},
      {"an IP literal", "127.0.0.1:" + port, "http://127.0.0.1:" + port, 200, true},
      {"a v6 literal", "[::1]:" + port, "http://[::1]:" + port, 200, true},
      {"localhost", "localhost:" + port, "http://localhost:" + port, 200, true},
      {"the allowed name", "qeb.school.example", "http://qeb.school.example", 200, true},
      {"upper case and a trailing dot", "QEB.School.Example.", "http://qeb.school.example", 200, true},
  };
  // Each case tries the page and then a session with its own Host and Origin; the refusals come
  // first, so an empty Programs() proves none of them started a program.
  for (const Case& c : cases) {
    const HttpAnswer page = HttpGet(server.Port(), "/", c.host);
    EXPECT_EQ(page.status, c.pageStatus) << c.what;
    // A refused host is refused for other files as well, not just the page.
    if (c.pageStatus != 200) {
      EXPECT_EQ(HttpGet(server.Port(), "/xterm.js", c.host).status, c.pageStatus) << c.what;
    }
    BrowserTab tab(server.Port(), TabRequest{c.origin, c.host, "", {}});
    EXPECT_EQ(tab.Open(), c.session) << c.what;
    if (c.session) {
      EXPECT_TRUE(tab.WaitFor(kTitle, 60s)) << c.what;
    } else {
      // A refused session must leave no program running.
      EXPECT_TRUE(server.Programs().empty()) << c.what;
    }
  }
}

TEST(QebWebDoor, OnlyATrustedProxySaysWhichComputerATabComesFrom) {
  SampleCourse course;
  const std::string proxied = "This computer already has 1 test open here. Close one of its tabs first.";
  for (const bool trusted : {true, false}) {
    // --per-address 1 allows one tab per computer, so a second tab counted as coming from the same
    // computer is closed with the proxied message.
    std::vector<std::string> args = {course.Dir(), "--per-address", "1", "--allow-host",
                                     "qeb.school.example"};
    if (trusted) args.insert(args.end(), {"--trust-proxy", "127.0.0.1"});
    ServerProcess server(args);
    // Every forwarded chain has the same first entry and a different last one, so the trusted case
    // passes only if the last entry decides which computer a tab comes from.
    const auto from = [](const std::string& client, const std::string& scheme) {
      return TabRequest{scheme + "://qeb.school.example",
                        "qeb.school.example",
                        "",
                        {{"X-Forwarded-For", "203.0.113.9, " + client}, {"X-Forwarded-Proto", scheme}}};
    };
    // With trust, the forwarded https makes an https origin match; without it, the origin must be
    // http to match the plain connection.
    BrowserTab first(server.Port(), from("10.0.0.1", trusted ? "https" : "http"));
    ASSERT_TRUE(first.WaitFor(kTitle, 60s)) << trusted;
    BrowserTab second(server.Port(), from("10.0.0.2", trusted ? "https" : "http"));
    BrowserTab again(server.Port(), from("10.0.0.1", trusted ? "https" : "http"));
    // Trusted: different computers each get a tab, and a second tab from the first computer is
    // refused.
    if (trusted) {
      EXPECT_TRUE(second.WaitFor(kTitle, 60s));
      EXPECT_EQ(again.WaitForClose(), proxied);
    } else {
      // Every tab is the proxy's: the headers count for nothing.
      EXPECT_EQ(second.WaitForClose(), proxied);
      EXPECT_EQ(again.WaitForClose(), proxied);
    }
    // A client that is no proxy cannot vouch for anyone, nor make itself https.
    BrowserTab forged(server.Port(),
                      TabRequest{"https://qeb.school.example",
                                 "qeb.school.example",
                                 "127.0.0.2",
                                 {{"X-Forwarded-For", "10.0.0.9"}, {"X-Forwarded-Proto", "https"}}});
    // This is refused whether or not a proxy is trusted.
    EXPECT_FALSE(forged.Open()) << trusted;
    // Through the proxy the page is https: a plain-HTTP origin is then another site.
    BrowserTab httpOnHttps(
        server.Port(),
        TabRequest{"http://qeb.school.example", "qeb.school.example", "", {{"X-Forwarded-Proto", "https"}}});
    // The session opens only when no proxy is trusted, because only a trusted proxy's https header
    // makes the page https.
    EXPECT_EQ(httpOnHttps.Open(), !trusted) << trusted;
  }
}

TEST(QebWebDoor, AStartThatCannotWorkSaysWhyInOneLine) {
  struct Case {
    const char* what;
    std::function<std::vector<std::string>(SampleCourse&)> make;  // extra arguments
    int status;
    const char* says;
  };
  // Each case breaks the start in its own way and gives the exit status and a fragment of the
  // message expected.
  const Case cases[] = {
      {"QEB is a directory",
       [](SampleCourse& c) {
         // A directory stands where the QEB link is expected.
         fs::create_directory(c.Dir() + "/QEB");
         return std::vector<std::string>{};
       },
       3, "/QEB is a directory"},
      {"a file qeb where the link goes",
       [](SampleCourse& c) {
         c.Scratch().WriteFile("course/qeb", "#!/bin/sh\n");
         return std::vector<std::string>{};
       },
       3, "/qeb stands where the program's link"},
      {"a program in a folder every account can write",
       [](SampleCourse& c) {
         const std::string program = StandIn(c.Scratch(), "open/qeb", "#!/bin/sh\n");
         ::chmod(c.Scratch().PathOf("open").c_str(), 0777);
         return std::vector<std::string>{"--program", program};
       },
       2, "/open and replace"},
  };
  for (const Case& c : cases) {
    SampleCourse course;
    // qeb-web is run to completion through RunCommand, since each of these starts must end with an
    // exit status.
    std::vector<std::string> args = {BuiltProgram("web/qeb-web"), "--allow-root", "--port", "0",
                                     course.Dir()};
    const std::vector<std::string> extra = c.make(course);
    args.insert(args.end(), extra.begin(), extra.end());
    const CommandResult result = RunCommand(args);
    EXPECT_EQ(result.status, c.status) << c.what << ": " << result.output;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << c.what << ": " << result.output;
    // Exactly one newline: the reason fits on a single line.
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1)
        << c.what << ": " << result.output;
  }
}

TEST(QebWebDoor, ADanglingLinkAndAnOpenDirectoryAreWarnedOfAndTabsStillWork) {
  SampleCourse course;
  // The link points at a file that is never created, so it dangles.
  fs::create_symlink(course.Scratch().PathOf("deleted-build/qeb"), course.Dir() + "/QEB");
  ::chmod(course.Dir().c_str(), 02777);
  ServerProcess server({course.Dir()});
  BrowserTab tab(server.Port());
  // Despite both warnings, a tab still reaches the title.
  EXPECT_TRUE(tab.WaitFor(kTitle, 60s));
  const std::string log = server.Log();
  EXPECT_NE(log.find("qeb-web: warning: " + course.Dir() + "/QEB leads nowhere"), std::string::npos) << log;
  EXPECT_NE(log.find("qeb-web: warning: accounts besides its owner can write " + course.Dir()),
            std::string::npos)
      << log;
}

TEST(QebWebDoor, TheProgramsEnvironmentAndEndsBeforeTheFirstScreen) {
  SampleCourse course;
  // getpwuid gives the account's home directory, which the program must see as HOME.
  passwd* account = ::getpwuid(::geteuid());
  ASSERT_NE(account, nullptr);
  const std::string shows =
      StandIn(course.Scratch(), "bin/shows", "#!/bin/sh\necho \"home=$HOME\"\nsleep 30\n");
  const std::string fails =
      StandIn(course.Scratch(), "bin/fails", "#!/bin/sh\necho 'no luck here' >&2\nexit 4\n");
  {
    // The account's home, not whatever qeb-web's own environment says.
    ServerProcess server({course.Dir(), "--program", shows}, {"HOME=/elsewhere"});
    BrowserTab tab(server.Port());
    EXPECT_TRUE(tab.WaitFor(std::string("home=") + account->pw_dir, 20s)) << tab.Screen().Text();
  }
  ServerProcess server({course.Dir(), "--program", fails});
  BrowserTab tab(server.Port());
  // The program exits before drawing any screen, so the tab is closed with this message.
  EXPECT_EQ(tab.WaitForClose(), "The program has ended.");
  // The log line can appear after the tab closes, so the log is polled for up to 5 s.
  EXPECT_TRUE(Eventually([&] { return server.Log().find("no luck") != std::string::npos; }, 5s));
  const std::string log = server.Log();
  // One log line combines the client's address, the reason the session ended and what the program
  // wrote to stderr.
  EXPECT_NE(
      log.find("qeb-web: a session from 127.0.0.1 ended before its first screen: The program has ended.; "
               "the program said: no luck here\n"),
      std::string::npos)
      << log;
}

// Connections still waiting for a request when qeb-web stops give their
// places back after the server is gone: it must still end cleanly.
TEST(QebWebDoor, StoppingWithConnectionsThatSentNothingEndsCleanly) {
  SampleCourse course;
  ServerProcess server({course.Dir()});
  boost::asio::io_context io;
  std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> idle;
  // Four raw connections are opened that never send a request.
  for (int i = 0; i < 4; ++i) {
    idle.push_back(std::make_unique<boost::asio::ip::tcp::socket>(io));
    idle.back()->connect({boost::asio::ip::make_address("127.0.0.1"), server.Port()});
  }
  // While they stay idle, an ordinary request still gets 200.
  EXPECT_EQ(HttpGet(server.Port(), "/", "", "127.0.0.1").status, 200);
  // Terminate's result must be 0: stopping with idle connections open still ends cleanly.
  EXPECT_EQ(server.Terminate(), 0) << server.Log();
}

TEST(QebWebDoor, AProgramThatIgnoresTheHangUpIsKilledAfterTheGrace) {
  SampleCourse course;
  // trap '' HUP makes the shell ignore the hang-up, so only a kill can end it.
  const std::string stubborn = StandIn(course.Scratch(), "bin/stubborn",
                                       "#!/bin/sh\ntrap '' HUP\necho stays\nwhile :; do sleep 1; done\n");
  ServerProcess server({course.Dir(), "--program", stubborn});
  BrowserTab tab(server.Port());
  // Waiting for its output ensures the script is running and has set its trap.
  ASSERT_TRUE(tab.WaitFor("stays", 20s)) << tab.Screen().Text();
  ASSERT_EQ(server.Programs().size(), 1u);
  // Closing the tab makes the server hang up the program; the program must then disappear within
  // the limit below.
  tab.Reset();
  // The grace is 3 seconds; the limit only spares a loaded machine.
  EXPECT_TRUE(Eventually([&] { return server.Programs().empty(); }, 15s));
}

TEST(QebWebDoor, ALongPasteIsToldOffAndTheSessionGoesOn) {
  SampleCourse course;
  ServerProcess server({course.Dir()});
  BrowserTab tab(server.Port());
  ASSERT_TRUE(tab.WaitFor(kTitle, 60s));
  // Two lengths are tried: one byte over kMaxClientMessage, and one far larger.
  for (const std::size_t length : {kMaxClientMessage + 1, std::size_t{100000}}) {
    // The notice count is taken before sending, so a new notice can be told apart from an earlier
    // one.
    const std::size_t before = tab.Notices().size();
    tab.Send(std::string(length, 'a'));
    ASSERT_TRUE(tab.WaitUntil([&](const VirtualScreen&) { return tab.Notices().size() > before; }, 10s))
        << length;
    EXPECT_EQ(tab.Notices().back(), kInputTooLong);
  }
  // None of it was typed: the title still waits for its key.
  EXPECT_TRUE(tab.Screen().Shows(kTitle));
  EXPECT_FALSE(tab.Closed());
  // After both refusals, the session still accepts Enter and moves to the next screen.
  tab.Send("\r");
  EXPECT_TRUE(tab.WaitFor("Enter your FIRST name:"));
}

}  // namespace
}  // namespace qeb::web::testing

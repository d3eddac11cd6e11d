// qeb-web from the outside: a scripted browser tab takes tests through it,
// and each way a tab or a request can go wrong ends only what it should.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "web_rig.h"

namespace qeb::web::testing {
namespace {

constexpr const char* kRoomFullText = "The test room is full. Try again in a minute.";

// The saved tests as qeb-results exports them, without the columns that
// tell when and by whom (a console and a browser differ there).
std::string SavedTests(const std::string& dataDir) {
  // RunCommand gives stdout and stderr together, so anything the tool writes to stderr becomes
  // rows of the comparison too.
  const CommandResult csv = RunCommand({BuiltProgram("tools/qeb-results"), dataDir});
  std::istringstream lines(csv.output);
  std::string line, kept;
  while (std::getline(lines, line)) {
    std::string field;
    std::istringstream fields(line);
    // Keeps at most the first nine comma-split fields of each row, each with a trailing comma:
    // "a,b" becomes "a,b," and a twelve-field row loses its last three. An empty row still adds a
    // newline, so the row count is kept.
    for (int column = 0; column < 9 && std::getline(fields, field, ','); ++column) kept += field + ",";
    kept += "\n";
  }
  return kept;
}

// Only qeb-dump's exit status counts; 0 passes, and its output is dropped.
bool CheckClean(const std::string& dataDir) {
  return RunCommand({BuiltProgram("tools/qeb-dump"), "check", dataDir}).status == 0;
}

// Waits until qeb-web runs so many programs.
bool ProgramsLeft(const ServerProcess& server, std::size_t count, std::chrono::milliseconds limit) {
  // The deadline is on the steady clock, so a change of wall-clock time cannot stretch or cut the
  // wait.
  const auto until = std::chrono::steady_clock::now() + limit;
  // The count must match exactly; a count above it keeps the loop polling every 20 ms until the
  // limit too.
  while (server.Programs().size() != count) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Rows run 1 to 25, the height of the console's screen; the rows are kept top to bottom, so two
// screens give equal text only when these lines match character for character.
std::string ResultRows(const VirtualScreen& s) {
  std::string rows;
  for (int row = 1; row <= 25; ++row)
    if (s.Row(row).find("Score") != std::string::npos ||
        s.Row(row).find("Test Results for:") != std::string::npos)
      rows += s.Row(row) + "\n";
  return rows;
}

TEST(QebWeb, ATabTakesAWholeTestAndSavesWhatAConsoleSaves) {
  // Two separate copies, so the console and the tab write into different directories whose files
  // can then be compared.
  SampleCourse web, console;
  std::string consoleResult;
  {
    // The console program lives in its own block, so it is gone before the server starts.
    ConsoleProgram program(console.Dir());
    ASSERT_TRUE(SignOnToSections(program, "ann", "lee")) << program.Screen().Text();
    ASSERT_TRUE(TakeTest(program)) << program.Screen().Text();
    consoleResult = ResultRows(program.Screen());
  }
  ServerProcess server({web.Dir()});
  BrowserTab tab(server.Port());
  ASSERT_TRUE(tab.Open());
  ASSERT_TRUE(SignOnToSections(tab, "ann", "lee")) << tab.Screen().Text();
  // Typed text is where the cursor shows; in menus it is hidden.
  EXPECT_FALSE(tab.Screen().CursorVisible());
  ASSERT_TRUE(TakeTest(tab)) << tab.Screen().Text();
  EXPECT_TRUE(tab.Screen().Shows("Test Results for: ANN LEE")) << tab.Screen().Text();
  EXPECT_EQ(ResultRows(tab.Screen()), consoleResult);
  // After the reset, waiting for no programs means the tab's program has ended before its files
  // are read.
  tab.Reset();
  EXPECT_TRUE(ProgramsLeft(server, 0, 2s));
  EXPECT_EQ(SavedTests(web.Dir()), SavedTests(console.Dir()));
  // The student record and the key file, which hold no time, are the same bytes.
  for (const char* file : {"QEB~STU.DAT", "QEB~KEY.FIL"})
    EXPECT_EQ(web.Scratch().ReadFile(std::string("course/") + file),
              console.Scratch().ReadFile(std::string("course/") + file))
        << file;
  // Without this, two empty exports would also pass the comparison above.
  EXPECT_NE(SavedTests(web.Dir()).find("LEE,ANN"), std::string::npos) << SavedTests(web.Dir());
  EXPECT_TRUE(CheckClean(web.Dir()));
  // With no session left, SIGTERM must give exit status 0.
  EXPECT_EQ(server.Terminate(), 0);
}

TEST(QebWeb, TheCursorShowsInNameEntryOnly) {
  SampleCourse course;
  ServerProcess server({course.Dir()});
  BrowserTab tab(server.Port());
  // The title shows only once the program behind the session runs; the wait here is longer than
  // the 20 s default.
  ASSERT_TRUE(tab.WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s));
  EXPECT_FALSE(tab.Screen().CursorVisible());
  tab.Send("\r");
  ASSERT_TRUE(tab.WaitFor("Enter your FIRST name:"));
  // WaitUntil lets the cursor state arrive after the prompt text itself.
  EXPECT_TRUE(tab.WaitUntil([](const VirtualScreen& s) { return s.CursorVisible(); }, 5s));
}

TEST(QebWeb, ServesThePageAndItsAssetsAndNothingElse) {
  SampleCourse course;
  ServerProcess server({course.Dir()});
  const HttpAnswer page = HttpGet(server.Port(), "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("Close this tab to leave; a test in progress is not saved."), std::string::npos);
  EXPECT_NE(page.body.find("World Geography, General Science, World History"), std::string::npos);
  // No "http" anywhere in the page, so it names nothing outside this server.
  EXPECT_EQ(page.body.find("http"), std::string::npos) << "the page loads something from elsewhere";
  for (const char* asset : {"/xterm.js", "/xterm.css", "/addon-canvas.js", "/qeb-web.js", "/qeb-web.css"})
    EXPECT_EQ(HttpGet(server.Port(), asset).status, 200) << asset;
  // Only the exact asset paths are served: a raw or encoded "..", a doubled slash, a query string,
  // data file names, other layouts, "*" and an absolute URL all get 404.
  for (const char* target :
       {"/session", "/index.html", "/favicon.ico", "/../etc/passwd", "/%2e%2e/etc/passwd", "//xterm.js",
        "/xterm.js?v=1", "/QEB", "/QEB~STU.DAT", "/assets/vendor/xterm.js", "*", "http://elsewhere/"})
    EXPECT_EQ(HttpGet(server.Port(), target).status, 404) << target;
  // Pages alone start no program; only a session does.
  EXPECT_TRUE(server.Programs().empty());
}

TEST(QebWeb, AMalformedRequestIsAnsweredAndTheServerGoesOn) {
  SampleCourse course;
  ServerProcess server({course.Dir()});
  // The requests lack a method line, claim a body far larger than sent, carry a 20000-byte header,
  // ask for an upgrade without WebSocket key or version, and put a NUL in a header name. 28 is
  // that last literal's length with its NUL; without it the string would stop at the NUL.
  const std::string bad[] = {
      "GARBAGE\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\nabc",
      "GET / HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(20000, 'a') + "\r\n\r\n",
      "GET /session HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n",
      std::string("GET / HTTP/1.1\r\nHo\0st: x\r\n\r\n", 28),
  };
  for (const std::string& request : bad) {
    const std::string answer = RawRequest(server.Port(), request);
    // Any answer passes except a success; RawRequest returns when the server closes.
    EXPECT_EQ(answer.find("200 OK"), std::string::npos) << request.substr(0, 60);
  }
  // A normal request still gets 200 afterwards, so the server went on after every bad request.
  EXPECT_EQ(HttpGet(server.Port(), "/").status, 200);
  EXPECT_TRUE(server.Programs().empty());
}

TEST(QebWeb, ASessionFromAnotherSiteIsRefused) {
  SampleCourse course;
  ServerProcess server({course.Dir(), "--allow-origin", "https://qeb.school.example"});
  // Look-alike origins, the literal "null" and an empty Origin must all be declined, and none may
  // start a program.
  for (const char* origin : {"http://evil.example", "null", "http://127.0.0.1.evil.example", ""}) {
    BrowserTab tab(server.Port(), std::string(origin));
    EXPECT_FALSE(tab.Open()) << origin;
    EXPECT_EQ(tab.HandshakeError(), "declined") << origin;
  }
  EXPECT_TRUE(server.Programs().empty());
  // The exact origin given with --allow-origin is let in.
  BrowserTab listed(server.Port(), "https://qeb.school.example");
  EXPECT_TRUE(listed.Open());
  EXPECT_TRUE(listed.WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s));
}

// One room limit: the flags added to the server's arguments, how many tabs it lets in, and the
// close reason each tab beyond them gets.
struct RoomCase {
  std::vector<std::string> limits;
  int admitted;
  const char* refusal;
};

TEST(QebWeb, AFullRoomSaysSoAndStartsNoProgram) {
  const RoomCase cases[] = {
      {{"--max-sessions", "2"}, 2, kRoomFullText},
      {{"--per-address", "1"}, 1, "This computer already has 1 test open here. Close one of its tabs first."},
  };
  for (const RoomCase& c : cases) {
    // A fresh course and server for each case, so one case's sessions do not fill the next one's
    // room.
    SampleCourse course;
    std::vector<std::string> args = {course.Dir()};
    args.insert(args.end(), c.limits.begin(), c.limits.end());
    ServerProcess server(args);
    std::vector<std::unique_ptr<BrowserTab>> tabs;
    for (int i = 0; i < c.admitted; ++i) {
      tabs.push_back(std::make_unique<BrowserTab>(server.Port()));
      EXPECT_TRUE(tabs.back()->WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s)) << c.limits[0];
    }
    // A refused tab gives back no place it never took: the next is refused too.
    for (int refused = 0; refused < 2; ++refused) {
      BrowserTab extra(server.Port());
      EXPECT_EQ(extra.WaitForClose(), c.refusal) << c.limits[0];
    }
    // Refused tabs started no program: the count is the admitted number.
    EXPECT_EQ(static_cast<int>(server.Programs().size()), c.admitted) << c.limits[0];
    // A place given back is taken by the next tab.
    tabs.front()->Reset();
    // Waits for the reset tab's program to end: 2 - 1 = 1 program left in the first case, 0 in the
    // second.
    ASSERT_TRUE(ProgramsLeft(server, static_cast<std::size_t>(c.admitted - 1), 2s)) << c.limits[0];
    BrowserTab next(server.Port());
    EXPECT_TRUE(next.WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s)) << c.limits[0];
  }
}

// A label for failure messages, the bytes, and whether they go as a binary frame instead of text.
struct BadMessage {
  const char* what;
  std::string bytes;
  bool binary;
};

TEST(QebWeb, AMessageThatIsNoKeyEndsOnlyItsSession) {
  SampleCourse course;
  ServerProcess server({course.Dir()});
  // This session must stay usable while each bad one is closed.
  BrowserTab other(server.Port());
  ASSERT_TRUE(SignOnToSections(other, "bea", "other"));
  const BadMessage bad[] = {
      {"binary", "a", true},
      {"binary and too large", std::string(5000, 'a'), true},
  };
  for (const BadMessage& message : bad) {
    BrowserTab tab(server.Port());
    ASSERT_TRUE(tab.WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s)) << message.what;
    if (message.binary)
      tab.SendBinary(message.bytes);
    else
      tab.Send(message.bytes);
    // Any close passes, whatever its reason.
    EXPECT_TRUE(tab.WaitForClose()) << message.what;
  }
  // Only the other tab's program is left, and the test below shows it still works.
  EXPECT_TRUE(ProgramsLeft(server, 1, 2s));
  ASSERT_TRUE(TakeTest(other)) << other.Screen().Text();
}

TEST(QebWeb, ASessionWithoutKeysEndsAfterTheIdleTime) {
  SampleCourse course;
  // 0.05 minutes is 3 s; the page must quote the value as it was given.
  ServerProcess server({course.Dir(), "--idle-minutes", "0.05"});
  EXPECT_NE(HttpGet(server.Port(), "/").body.find("no key is pressed for 0.05 minutes ends"),
            std::string::npos);
  BrowserTab idle(server.Port()), busy(server.Port());
  ASSERT_TRUE(idle.WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s));
  ASSERT_TRUE(busy.WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s));
  // Keys every second keep the other session; the idle one ends after 3 s.
  busy.Send("\r");
  for (int second = 0; second < 5; ++second) {
    // The predicate never holds, so this only takes in messages for a full second; with the sends,
    // keys come about once a second for five seconds, longer than the 3 s idle time.
    busy.WaitUntil([](const VirtualScreen&) { return false; }, 1s);
    busy.Send("x");
  }
  // Waits at most 5 s, since the idle session should end after 3 s.
  EXPECT_EQ(idle.WaitForClose(5s), "No key was pressed for 0.05 minutes; the session has ended.");
  EXPECT_FALSE(busy.Closed());
  EXPECT_TRUE(ProgramsLeft(server, 1, 2s));
}

TEST(QebWeb, AClosedTabEndsItsProgramAndSavesNothingOfTheTest) {
  SampleCourse course;
  ServerProcess server({course.Dir()});
  {
    BrowserTab tab(server.Port());
    ASSERT_TRUE(SignOnToSections(tab, "cy", "drop"));
    tab.Send("\r");
    ASSERT_TRUE(AnswerSome(tab, 2));
    // Two answers and then a reset leave the test unfinished.
    tab.Reset();
  }
  EXPECT_TRUE(ProgramsLeft(server, 0, 2s));
  // A freshly made course is the baseline: the export must equal an untouched course's, so the
  // unfinished test added no row.
  EXPECT_EQ(SavedTests(course.Dir()), SavedTests(SampleCourse().Dir()));
  EXPECT_TRUE(CheckClean(course.Dir()));
}

TEST(QebWeb, RefusesRootAndADirectoryWithoutACourse) {
  SampleCourse course;
  // The refusal can only be seen when the test runs as root, so this part runs only then;
  // --allow-root is left out on purpose, and status 2 is expected.
  if (::geteuid() == 0) {
    const CommandResult root = RunCommand({BuiltProgram("web/qeb-web"), "--port", "0", course.Dir()});
    EXPECT_EQ(root.status, 2);
    EXPECT_NE(root.output.find("will not run as root"), std::string::npos) << root.output;
  }
  const std::string empty = course.Scratch().PathOf("empty");
  std::filesystem::create_directories(empty);
  // --allow-root is given here, so status 3 can only come from the directory lacking the data.
  const CommandResult none = RunCommand({BuiltProgram("web/qeb-web"), "--allow-root", "--port", "0", empty});
  EXPECT_EQ(none.status, 3);
  EXPECT_NE(none.output.find("qeb: The data were looked for in " + empty + ", which holds no"),
            std::string::npos)
      << none.output;
  // The refused start must leave no QEB entry in that directory.
  EXPECT_FALSE(std::filesystem::exists(empty + "/QEB"));
}

TEST(QebWeb, SigtermEndsEverySessionAndExitsZero) {
  SampleCourse course;
  ServerProcess server({course.Dir()});
  BrowserTab first(server.Port()), second(server.Port());
  ASSERT_TRUE(SignOnToSections(first, "di", "stop"));
  first.Send("\r");
  ASSERT_TRUE(AnswerSome(first, 1));
  ASSERT_TRUE(second.WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s));
  // The program pids are taken before SIGTERM, while both sessions run.
  const std::vector<pid_t> programs = server.Programs();
  ASSERT_EQ(programs.size(), 2u);
  EXPECT_EQ(server.Terminate(), 0);
  // kill with signal 0 sends nothing and only tests whether the pid exists, so a nonzero result
  // means the program is gone once Terminate has returned.
  for (pid_t pid : programs) EXPECT_NE(::kill(pid, 0), 0) << "program " << pid << " is still there";
  // The tab in the middle of its test is closed with the stopping reason, and the data still check
  // clean.
  EXPECT_EQ(first.WaitForClose(), "The server is stopping.");
  EXPECT_TRUE(CheckClean(course.Dir()));
}

}  // namespace
}  // namespace qeb::web::testing

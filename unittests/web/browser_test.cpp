// The page in a real browser: headless Chromium, driven through its
// DevTools protocol, opens qeb-web's page, and a student takes a test with
// the keys of a keyboard. The screens read from the page's terminal equal
// a console's at the same points, and a screenshot shows the program's
// colours.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "web_rig.h"

namespace qeb::web::testing {
namespace {

namespace beast = boost::beast;
using nlohmann::json;

constexpr const char* kChromium = "/usr/bin/chromium";

// Chromium with its DevTools on a port of its own, showing url.
class HeadlessChromium {
 public:
  HeadlessChromium(const std::string& profile, const std::string& url) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("no pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(pipeFds[1], 2);
      ::close(pipeFds[0]);
      std::vector<std::string> args = {kChromium,
                                       "--headless",
                                       "--no-sandbox",
                                       "--disable-gpu",
                                       "--no-first-run",
                                       "--disable-background-networking",
                                       "--disable-component-update",
                                       "--disable-sync",
                                       "--remote-debugging-port=0",
                                       "--window-size=1280,800",
                                       "--user-data-dir=" + profile,
                                       url};
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(kChromium, argv.data());
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    // "DevTools listening on ws://127.0.0.1:PORT/devtools/browser/..."
    std::string said;
    char buffer[1024];
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (said.find("DevTools listening on ws://") == std::string::npos ||
           said.find('\n', said.find("DevTools listening")) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= until)
        throw std::runtime_error("chromium did not start: " + said);
      const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
      if (got <= 0) throw std::runtime_error("chromium ended: " + said);
      said.append(buffer, static_cast<std::size_t>(got));
    }
    errors_ = pipeFds[0];
    const std::size_t at = said.find("ws://127.0.0.1:") + 15;
    port_ = static_cast<unsigned short>(std::stoi(said.substr(at)));
  }
  ~HeadlessChromium() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::close(errors_);
  }
  unsigned short Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int errors_ = -1;
  unsigned short port_ = 0;
};

// One page's DevTools connection.
class PageControl {
 public:
  explicit PageControl(unsigned short devtoolsPort) : socket_(io_) {
    std::string url;
    for (int attempt = 0; attempt < 100 && url.empty(); ++attempt) {
      for (const json& target : json::parse(HttpGet(devtoolsPort, "/json/list").body))
        if (target.value("type", "") == "page") url = target.value("webSocketDebuggerUrl", "");
      if (url.empty()) std::this_thread::sleep_for(100ms);
    }
    if (url.empty()) throw std::runtime_error("no page in chromium");
    const std::string path = url.substr(url.find('/', 5));
    beast::get_lowest_layer(socket_).connect(
        boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), devtoolsPort));
    socket_.handshake("127.0.0.1:" + std::to_string(devtoolsPort), path);
  }

  json Call(const std::string& method, json params = json::object()) {
    const int id = ++lastId_;
    socket_.write(boost::asio::buffer(json{{"id", id}, {"method", method}, {"params", params}}.dump()));
    for (;;) {
      beast::flat_buffer buffer;
      socket_.read(buffer);
      const json answer = json::parse(beast::buffers_to_string(buffer.data()));
      if (answer.value("id", 0) == id) {
        if (answer.contains("error")) throw std::runtime_error(method + ": " + answer["error"].dump());
        return answer["result"];
      }
    }
  }

  json Evaluate(const std::string& expression) {
    return Call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}})["result"]["value"];
  }

  // The terminal's 25 rows as the page shows them.
  std::string ScreenText() {
    const json text = Evaluate(
        "(() => { const t = window.qebTerminal; if (!t) return ''; const b = t.buffer.active; const rows = "
        "[];"
        " for (let i = 0; i < 25; i++) rows.push(b.getLine(i).translateToString(false)); "
        "return rows.join('\\n') + '\\n'; })()");
    return text.is_string() ? text.get<std::string>() : std::string();
  }

  bool WaitFor(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds limit = 30s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done(ScreenText())) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit = 30s) {
    return WaitFor([&](const std::string& screen) { return screen.find(text) != std::string::npos; }, limit);
  }

  // A key as the keyboard gives it: "Enter", "Escape", "ArrowDown" or one character.
  void Press(const std::string& key) {
    struct Named {
      const char* key;
      int code;
      const char* text;
    };
    static const Named kNamed[] = {{"Enter", 13, "\r"}, {"Escape", 27, ""},    {"ArrowDown", 40, ""},
                                   {"ArrowUp", 38, ""}, {"ArrowLeft", 37, ""}, {"ArrowRight", 39, ""},
                                   {"Backspace", 8, ""}};
    for (const Named& named : kNamed) {
      if (key != named.key) continue;
      json down = {{"type", std::string(named.text).empty() ? "rawKeyDown" : "keyDown"},
                   {"key", key},
                   {"code", key},
                   {"windowsVirtualKeyCode", named.code}};
      if (std::string(named.text).size() > 0) down["text"] = named.text;
      Call("Input.dispatchKeyEvent", down);
      Call("Input.dispatchKeyEvent",
           {{"type", "keyUp"}, {"key", key}, {"code", key}, {"windowsVirtualKeyCode", named.code}});
      return;
    }
    for (char c : key) {
      const std::string text(1, c);
      const int code = std::toupper(static_cast<unsigned char>(c));
      Call("Input.dispatchKeyEvent",
           {{"type", "keyDown"}, {"key", text}, {"text", text}, {"windowsVirtualKeyCode", code}});
      Call("Input.dispatchKeyEvent", {{"type", "keyUp"}, {"key", text}, {"windowsVirtualKeyCode", code}});
    }
  }

  std::string ScreenshotPng() {
    const std::string base64 = Call("Page.captureScreenshot", {{"format", "png"}})["data"];
    return base64;
  }

 private:
  boost::asio::io_context io_;
  beast::websocket::stream<beast::tcp_stream> socket_;
  int lastId_ = 0;
};

std::string QuestionLine(const std::string& screen) {
  const std::size_t at = screen.find("Question ");
  return at == std::string::npos ? std::string() : screen.substr(at, screen.find('\n', at) - at);
}

// Pixels of each colour in a screenshot, by "#RRGGBB".
std::map<std::string, long> Colours(const std::string& base64Png, const support::ScratchDir& scratch) {
  scratch.WriteFile("shot.b64", base64Png);
  const CommandResult decoded =
      RunCommand({"/bin/sh", "-c",
                  "base64 -d '" + scratch.PathOf("shot.b64") + "' > '" + scratch.PathOf("shot.png") + "'"});
  const CommandResult histogram =
      RunCommand({"/usr/bin/convert", scratch.PathOf("shot.png"), "-format", "%c", "histogram:info:-"});
  std::map<std::string, long> pixels;
  std::istringstream lines(histogram.output);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t hash = line.find('#');
    if (hash == std::string::npos) continue;
    pixels[line.substr(hash, 7)] += std::atol(line.c_str());
  }
  return pixels;
}

TEST(QebWebBrowser, AStudentTakesATestInChromium) {
  if (!std::filesystem::exists(kChromium)) GTEST_SKIP() << "chromium is not installed";
  SampleCourse web, console;
  ServerProcess server({web.Dir()});
  HeadlessChromium chromium(web.Scratch().PathOf("profile"),
                            "http://127.0.0.1:" + std::to_string(server.Port()) + "/");
  PageControl page(chromium.Port());
  ConsoleProgram program(console.Dir());

  ASSERT_TRUE(page.WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s)) << page.ScreenText();
  ASSERT_TRUE(program.WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s));
  EXPECT_EQ(page.ScreenText(), program.Screen().Text()) << "the welcome screen";
  page.Press("Enter");
  ASSERT_TRUE(page.WaitFor("Enter your FIRST name:"));
  for (const char* key : {"e", "v", "a", "Enter"}) page.Press(key);
  ASSERT_TRUE(page.WaitFor("Enter your LAST name:"));
  for (const char* key : {"w", "e", "b", "Enter"}) page.Press(key);
  ASSERT_TRUE(page.WaitFor("Do you wish to add EVA WEB? (Y/N) N")) << page.ScreenText();
  page.Press("y");
  page.Press("Enter");
  ASSERT_TRUE(page.WaitFor("Please make a selection and press RETURN.")) << page.ScreenText();
  // The arrow keys move the highlight, ESC moves it to the way out.
  page.Press("ArrowDown");
  page.Press("ArrowUp");
  page.Press("Enter");
  ASSERT_TRUE(page.WaitFor("Take a Test: This will give a test for a selected section."))
      << page.ScreenText();
  page.Press("Enter");
  ASSERT_TRUE(page.WaitFor("Select the section for which you want to take a test.")) << page.ScreenText();
  ASSERT_TRUE(SignOnToSections(program, "eva", "web"));
  EXPECT_EQ(page.ScreenText(), program.Screen().Text()) << "the section menu";

  // The screenshot: the program's blue, its light grey, and the highlight.
  const auto pixels = Colours(page.ScreenshotPng(), web.Scratch());
  EXPECT_GT(pixels.count("#0000AA") ? pixels.at("#0000AA") : 0, 1280L * 800 / 4) << "too little of the blue";
  EXPECT_GT(pixels.count("#AAAAAA") ? pixels.at("#AAAAAA") : 0, 2000L) << "no light grey text or highlight";

  page.Press("Enter");
  ASSERT_TRUE(page.WaitFor("Choose an answer, Skip the question, or Cancel the test.")) << page.ScreenText();
  for (int question = 0; question < 200; ++question) {
    const std::string before = QuestionLine(page.ScreenText());
    page.Press("a");
    page.Press("Enter");
    ASSERT_TRUE(page.WaitFor([&](const std::string& screen) {
      return screen.find("Percentage Score:") != std::string::npos ||
             (!QuestionLine(screen).empty() && QuestionLine(screen) != before);
    })) << page.ScreenText();
    if (page.ScreenText().find("Percentage Score:") != std::string::npos) break;
  }
  EXPECT_NE(page.ScreenText().find("Test Results for: EVA WEB"), std::string::npos) << page.ScreenText();
  ASSERT_TRUE(TakeTest(program));
  // The same answers give the same score, whatever the order of the questions.
  auto scoreRows = [](const std::string& screen) {
    std::istringstream lines(screen);
    std::string line, rows;
    while (std::getline(lines, line))
      if (line.find("Score") != std::string::npos) rows += line + "\n";
    return rows;
  };
  EXPECT_EQ(scoreRows(page.ScreenText()), scoreRows(program.Screen().Text()));
  // The buttons a tablet shows for the keys its keyboard lacks: ESC and
  // RETURN lead back to the section menu, then to the test's options.
  auto click = [&](const char* selector) {
    page.Evaluate(std::string("document.querySelector('#keys ") + selector + "').click()");
  };
  click("button:nth-child(1)");
  std::this_thread::sleep_for(100ms);
  click("button:nth-child(4)");
  ASSERT_TRUE(page.WaitFor([](const std::string& screen) {
    return screen.find("Select the section for which you want to take a test.") != std::string::npos &&
           screen.find("Percentage Score:") == std::string::npos;
  })) << page.ScreenText();
  click("[data-arrow=B]");
  click("[data-arrow=A]");
  click("button:nth-child(1)");
  std::this_thread::sleep_for(100ms);
  click("button:nth-child(4)");
  ASSERT_TRUE(page.WaitFor("Take a Test: This will give a test for a selected section."))
      << page.ScreenText();
}

}  // namespace
}  // namespace qeb::web::testing

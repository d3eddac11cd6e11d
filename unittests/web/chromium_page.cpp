/*
 * Starts a headless Chromium as a child process and drives one of its pages over the DevTools
 * WebSocket protocol. The HeadlessChromium constructor forks and execs the browser, then reads its
 * stderr until the DevTools announcement names the port Chromium chose. It keeps that pipe open
 * until the destructor terminates and reaps the child. PageControl asks that port's /json/list for
 * a page target and opens a WebSocket to it; every other method goes through Call, which sends one
 * numbered command and blocks until the reply with that id arrives. ScreenText and WaitFor poll
 * the page's terminal through Runtime.evaluate, while Press, Click and Tap dispatch synthetic
 * input events.
 */
#include "chromium_page.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <stdexcept>
#include <thread>
#include <vector>

#include "web_rig.h"

namespace qeb::web::testing {

namespace beast = boost::beast;
using nlohmann::json;

HeadlessChromium::HeadlessChromium(const std::string& profile, const std::string& url) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("no pipe");
  pid_ = ::fork();
  // In the child, stderr is redirected into the pipe because Chromium prints its DevTools address
  // there; _exit(127) runs only if execv fails.
  if (pid_ == 0) {
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    // --remote-debugging-port=0 lets Chromium pick a free port, which is why the parent must read
    // it back from stderr.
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
    // argv points into the strings of args, so args must stay alive until execv.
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
  // The loop waits for a newline after the announcement so the port digits are never cut off
  // mid-read; a blocking read can outlast the 60 s deadline, since the clock is checked only
  // between reads.
  while (said.find("DevTools listening on ws://") == std::string::npos ||
         said.find('\n', said.find("DevTools listening")) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= until)
      throw std::runtime_error("chromium did not start: " + said);
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    // Zero or less means the child closed stderr or the read failed, so further waiting cannot
    // succeed.
    if (got <= 0) throw std::runtime_error("chromium ended: " + said);
    said.append(buffer, static_cast<std::size_t>(got));
  }
  // The read end is kept open rather than closed, so Chromium's later stderr writes still have a
  // reader; the destructor closes it.
  errors_ = pipeFds[0];
  const std::size_t at = said.find("ws://127.0.0.1:") + 15;
  port_ = static_cast<unsigned short>(std::stoi(said.substr(at)));
}

// SIGTERM first, then waitpid, so the child is reaped before the pipe is closed.
HeadlessChromium::~HeadlessChromium() {
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  ::close(errors_);
}

PageControl::PageControl(unsigned short devtoolsPort) : socket_(io_) {
  std::string url;
  // Just after start the page may not be listed yet, so this retries up to 100 times at 100 ms,
  // about 10 s; if several pages are listed, the last one wins.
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

// Events and replies share the socket. Messages without a matching id are read and dropped; events
// carry no id, so value() gives 0, which never matches because ids start at 1. A DevTools error
// becomes an exception naming the method.
json PageControl::Call(const std::string& method, json params) {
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

// awaitPromise makes the reply wait until a promise settles, and returnByValue returns objects as
// JSON rather than as remote references.
json PageControl::Evaluate(const std::string& expression) {
  return Call(
      "Runtime.evaluate",
      {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}})["result"]["value"];
}

std::string PageControl::ScreenText() {
  // If window.qebTerminal does not exist yet, the script returns an empty string, so WaitFor keeps
  // polling instead of failing; translateToString(false) keeps trailing spaces, so each row keeps
  // its full width.
  const json text = Evaluate(
      "(() => { const t = window.qebTerminal; if (!t) return ''; const b = t.buffer.active; const rows = "
      "[];"
      " for (let i = 0; i < 25; i++) rows.push(b.getLine(i).translateToString(false)); "
      "return rows.join('\\n') + '\\n'; })()");
  return text.is_string() ? text.get<std::string>() : std::string();
}

bool PageControl::WaitFor(const std::function<bool(const std::string&)>& done,
                          std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  // The predicate is checked at least once, even with a zero limit; screens are polled every 50
  // ms.
  while (!done(ScreenText())) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

bool PageControl::WaitFor(const std::string& text, std::chrono::milliseconds limit) {
  return WaitFor([&](const std::string& screen) { return screen.find(text) != std::string::npos; }, limit);
}

void PageControl::Press(const std::string& key) {
  struct Named {
    const char* key;
    int code;
    const char* text;
  };
  // Only Enter carries text ("\r"), so it is sent as keyDown; the other keys go out as rawKeyDown,
  // which types no character.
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
  // Keys not in the table are typed one character at a time: "a" is sent with key and text "a" and
  // virtual key code 65 from toupper, and "eva" becomes three key presses.
  for (char c : key) {
    const std::string text(1, c);
    const int code = std::toupper(static_cast<unsigned char>(c));
    Call("Input.dispatchKeyEvent",
         {{"type", "keyDown"}, {"key", text}, {"text", text}, {"windowsVirtualKeyCode", code}});
    Call("Input.dispatchKeyEvent", {{"type", "keyUp"}, {"key", text}, {"windowsVirtualKeyCode", code}});
  }
}

void PageControl::Click(double x, double y) {
  for (const char* type : {"mousePressed", "mouseReleased"})
    Call("Input.dispatchMouseEvent",
         {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"buttons", 1}, {"clickCount", 1}});
}

// touchEnd carries an empty list of points, meaning every finger has lifted.
void PageControl::Tap(double x, double y) {
  Call("Input.dispatchTouchEvent",
       {{"type", "touchStart"}, {"touchPoints", json::array({{{"x", x}, {"y", y}}})}});
  Call("Input.dispatchTouchEvent", {{"type", "touchEnd"}, {"touchPoints", json::array()}});
}

std::pair<double, double> PageControl::CentreOf(const std::string& selector) {
  // json(selector).dump() yields a quoted, escaped string literal that JavaScript also accepts, so
  // quotes inside the selector cannot break the script.
  const json box =
      Evaluate("(() => { const r = document.querySelector(" + json(selector).dump() +
               ").getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()");
  return {box.at(0).get<double>(), box.at(1).get<double>()};
}

std::string PageControl::ScreenshotPng() {
  // Chromium returns the PNG as base64 text under "data"; callers decode it themselves.
  const std::string base64 = Call("Page.captureScreenshot", {{"format", "png"}})["data"];
  return base64;
}

}  // namespace qeb::web::testing

// Headless Chromium for the browser tests of qeb-web's page: the browser on
// a DevTools port of its own, and one page driven through the DevTools
// protocol (keys, clicks, scripts, the terminal's screen).
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace qeb::web::testing {

using namespace std::chrono_literals;

inline constexpr const char* kChromium = "/usr/bin/chromium";

// Chromium with its DevTools on a port of its own, showing url.
class HeadlessChromium {
 public:
  HeadlessChromium(const std::string& profile, const std::string& url);
  ~HeadlessChromium();
  HeadlessChromium(const HeadlessChromium&) = delete;
  HeadlessChromium& operator=(const HeadlessChromium&) = delete;
  unsigned short Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int errors_ = -1;
  unsigned short port_ = 0;
};

// One page's DevTools connection.
class PageControl {
 public:
  explicit PageControl(unsigned short devtoolsPort);

  nlohmann::json Call(const std::string& method, nlohmann::json params = nlohmann::json::object());
  // The value of a script run in the page; with a promise, what it settles to.
  nlohmann::json Evaluate(const std::string& expression);

  // The terminal's 25 rows as the page shows them.
  std::string ScreenText();
  bool WaitFor(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds limit = 30s);
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit = 30s);

  // A key as the keyboard gives it: "Enter", "Escape", "ArrowDown" or one character.
  void Press(const std::string& key);
  // A click of the mouse's left button at a point of the page (CSS pixels).
  void Click(double x, double y);
  // A tap of one finger at a point of the page (CSS pixels), as a touch
  // screen gives it; the page needs touch emulation on
  // (Emulation.setTouchEmulationEnabled).
  void Tap(double x, double y);
  // The middle of the first element the selector finds.
  std::pair<double, double> CentreOf(const std::string& selector);

  std::string ScreenshotPng();

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> socket_;
  int lastId_ = 0;
};

}  // namespace qeb::web::testing

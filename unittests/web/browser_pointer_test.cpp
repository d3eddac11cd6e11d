// A whole test taken in Chromium by pointing: after the name is typed,
// every choice (the course, the test's option, the section, each answer,
// the skip, the way back) is a click of the mouse, or a tap of a finger on
// a touch screen, on the choice the screen shows; the page's Y and RETURN
// buttons answer the question that adds a new student on a touch screen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "chromium_page.h"
#include "web_rig.h"

namespace qeb::web::testing {
namespace {

using nlohmann::json;

enum class Pointer { kMouse, kTouch };

// The cell where text first begins on the screen (column, row from 1),
// counting characters, not bytes; none while the screen does not show it.
std::optional<std::pair<int, int>> CellOf(const std::string& screen, const std::string& text) {
  std::istringstream lines(screen);
  int row = 0;
  for (std::string line; std::getline(lines, line);) {
    ++row;
    const std::size_t at = line.find(text);
    if (at == std::string::npos) continue;
    int column = 1;
    for (std::size_t i = 0; i < at; ++i) column += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    return std::make_pair(column, row);
  }
  return std::nullopt;
}

std::string QuestionLine(const std::string& screen) {
  const std::size_t at = screen.find("Question ");
  return at == std::string::npos ? std::string() : screen.substr(at, screen.find('\n', at) - at);
}

class Pointing {
 public:
  Pointing(PageControl& page, Pointer pointer) : page_(page), pointer_(pointer) {}

  // Clicks or taps the middle of the cell (column, row) of the program's screen.
  void At(int column, int row) {
    const json centre = page_.Evaluate(
        "(() => { const r = qebTerminal.element.querySelector('.xterm-screen').getBoundingClientRect(); "
        "return [r.left + (" +
        std::to_string(column) + " - 0.5) * r.width / 80, r.top + (" + std::to_string(row) +
        " - 0.5) * r.height / 25]; })()");
    const double x = centre.at(0).get<double>(), y = centre.at(1).get<double>();
    if (pointer_ == Pointer::kMouse)
      page_.Click(x, y);
    else
      page_.Tap(x, y);
  }

  // Once the screen shows text, points at its character at offset (by
  // default the second: inside the item, clear of its edge).
  // The screen must hold still first: a click aimed at a screen that is
  // still being drawn may land where the next screen puts another item.
  bool On(const std::string& text, int offset = 1) {
    for (int tries = 0; tries < 100; ++tries) {
      std::optional<std::pair<int, int>> cell;
      std::string seen;
      if (!page_.WaitFor([&](const std::string& screen) {
            seen = screen;
            return (cell = CellOf(screen, text)).has_value();
          }))
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (page_.ScreenText() != seen) continue;
      At(cell->first + offset, cell->second);
      return true;
    }
    return false;
  }

  // A button of the page's own (under the screen).
  void Button(const std::string& selector) {
    const auto [x, y] = page_.CentreOf("#keys " + selector);
    if (pointer_ == Pointer::kMouse)
      page_.Click(x, y);
    else
      page_.Tap(x, y);
  }

 private:
  PageControl& page_;
  Pointer pointer_;
};

// The screen, and what the page sent to the program.
std::string Told(PageControl& page) {
  return page.ScreenText() + page.Evaluate("JSON.stringify(window.qebSent)").dump();
}

// From the course menu to the test's result and back to the course menu,
// every step pointed at.
void TakeATestByPointing(PageControl& page, Pointing& point) {
  ASSERT_TRUE(point.On(" A - ")) << Told(page);  // the first test of the course menu
  ASSERT_TRUE(page.WaitFor("Take a Test: This will give a test for a selected section."))
      << Told(page) << page.Evaluate("JSON.stringify(window.qebSent)").dump();
  ASSERT_TRUE(point.On("Take a Test")) << Told(page);  // the options menu's first item
  ASSERT_TRUE(page.WaitFor("Select the section for which you want to take a test.")) << Told(page);
  ASSERT_TRUE(point.On(" A - ")) << Told(page);  // the first section
  ASSERT_TRUE(page.WaitFor("Choose an answer, Skip the question, or Cancel the test.")) << Told(page);

  // The bar under the question: the first question is skipped, and comes
  // back at the end.
  const std::string skipped = QuestionLine(page.ScreenText());
  ASSERT_TRUE(point.On("Skip the question")) << Told(page);
  ASSERT_TRUE(page.WaitFor([&](const std::string& screen) {
    return !QuestionLine(screen).empty() && QuestionLine(screen) != skipped;
  })) << Told(page);
  // Each answer is choice B, pointed at where the question shows it.
  int answered = 0;
  for (; answered < 200; ++answered) {
    const std::string before = page.ScreenText();
    ASSERT_TRUE(point.On("   B. ", 3)) << Told(page);
    ASSERT_TRUE(page.WaitFor([&](const std::string& screen) {
      return screen.find("Percentage Score:") != std::string::npos ||
             (!QuestionLine(screen).empty() && screen != before);
    })) << Told(page);
    if (page.ScreenText().find("Percentage Score:") != std::string::npos) break;
  }
  EXPECT_GT(answered, 0) << "the skipped question came back";
  ASSERT_NE(page.ScreenText().find("Test Results for: "), std::string::npos) << Told(page);

  // The results bar leads back to the section menu, whose Options item to
  // the options, whose Test List to the course menu.
  ASSERT_TRUE(point.On("Section Menu")) << Told(page);
  ASSERT_TRUE(page.WaitFor([](const std::string& screen) {
    return screen.find("Select the section for which you want to take a test.") != std::string::npos &&
           screen.find("Percentage Score:") == std::string::npos;
  })) << Told(page);
  ASSERT_TRUE(point.On("Options")) << Told(page);
  ASSERT_TRUE(page.WaitFor("Take a Test: This will give a test for a selected section.")) << Told(page);
  ASSERT_TRUE(point.On("Test List")) << Told(page);
  ASSERT_TRUE(page.WaitFor([](const std::string& screen) {
    return screen.find("Please make a selection and press RETURN.") != std::string::npos &&
           screen.find("Take a Test:") == std::string::npos;
  })) << Told(page);
}

void Type(PageControl& page, const std::string& letters) {
  for (const char c : letters) page.Press(std::string(1, c));
  page.Press("Enter");
}

TEST(QebWebPointer, AClickAndATapTakeAWholeTest) {
  if (!std::filesystem::exists(kChromium)) GTEST_SKIP() << "chromium is not installed";
  SampleCourse course;
  ServerProcess server({course.Dir()});
  HeadlessChromium chromium(course.Scratch().PathOf("profile"),
                            "http://127.0.0.1:" + std::to_string(server.Port()) + "/");
  PageControl page(chromium.Port());

  {
    SCOPED_TRACE("the mouse");
    Pointing mouse(page, Pointer::kMouse);
    ASSERT_TRUE(page.WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s)) << page.ScreenText();
    // What the page sends, kept to be shown when a step fails.
    page.Evaluate(
        "(() => { const send = WebSocket.prototype.send; window.qebSent = []; "
        "WebSocket.prototype.send = function (d) { window.qebSent.push(d); return send.call(this, d); }; "
        "})()");
    mouse.At(40, 12);  // a click, like any key, leaves the welcome screen
    ASSERT_TRUE(page.WaitFor("Enter your FIRST name:")) << page.ScreenText();
    Type(page, "eva");
    ASSERT_TRUE(page.WaitFor("Enter your LAST name:"));
    Type(page, "click");
    ASSERT_TRUE(page.WaitFor("Do you wish to add EVA CLICK? (Y/N) N")) << page.ScreenText();
    page.Press("y");
    page.Press("Enter");
    ASSERT_TRUE(page.WaitFor("Please make a selection and press RETURN.")) << page.ScreenText();
    TakeATestByPointing(page, mouse);
  }
  {
    SCOPED_TRACE("a finger");
    page.Call("Emulation.setTouchEmulationEnabled", {{"enabled", true}, {"maxTouchPoints", 5}});
    page.Evaluate("window.qebMark = 1");
    page.Call("Page.reload");
    ASSERT_TRUE(page.WaitFor(
        [&](const std::string& screen) {
          return page.Evaluate("window.qebMark").is_null() &&
                 screen.find("Velmor QEB Assessment Test, Ver. 2.1") != std::string::npos;
        },
        60s))
        << page.ScreenText();
    ASSERT_EQ(page.Evaluate("document.getElementById('keys').hidden"), false) << "a touch screen's buttons";
    Pointing finger(page, Pointer::kTouch);
    finger.At(40, 12);
    ASSERT_TRUE(page.WaitFor("Enter your FIRST name:")) << page.ScreenText();
    Type(page, "tom");
    ASSERT_TRUE(page.WaitFor("Enter your LAST name:"));
    Type(page, "tap");
    ASSERT_TRUE(page.WaitFor("Do you wish to add TOM TAP? (Y/N) N")) << page.ScreenText();
    finger.Button("button[data-keys=y]");
    ASSERT_TRUE(page.WaitFor("Do you wish to add TOM TAP? (Y/N) Y")) << page.ScreenText();
    finger.Button("button:nth-child(4)");  // RETURN
    ASSERT_TRUE(page.WaitFor("Please make a selection and press RETURN.")) << page.ScreenText();
    TakeATestByPointing(page, finger);
  }
}

}  // namespace
}  // namespace qeb::web::testing

// The page for a student who uses a screen reader, in headless Chromium:
// the live region beside the terminal says, in the accessibility tree, what
// each screen of a whole test means (the question, each choice the arrows
// highlight, the score), once for each change, while a console running the
// same test shows no trace of it; axe-core finds no WCAG 2.1 A or AA fault
// in the page. And for every student: a session that has ended looks ended
// and starts again by its button, or by a key only after a pause; a click
// anywhere gives the keyboard back to the terminal; a paste too long to be
// typed is told under the screen, and the session goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "chromium_page.h"
#include "client_message.h"
#include "web_rig.h"

namespace qeb::web::testing {
namespace {

using nlohmann::json;

std::string PageUrl(const ServerProcess& server, const std::string& query = "") {
  return "http://127.0.0.1:" + std::to_string(server.Port()) + "/" + query;
}

// A fresh server on the sample course, and its page in a fresh browser.
struct OpenedPage {
  explicit OpenedPage(const std::string& query = "")
      : server({web.Dir()}),
        chromium(web.Scratch().PathOf("profile"), PageUrl(server, query)),
        page(chromium.Port()) {}
  SampleCourse web;
  ServerProcess server;
  HeadlessChromium chromium;
  PageControl page;
};

// The live region's text as the accessibility tree holds it: the text of
// the one node of role status, which must be polite.
std::string Spoken(PageControl& page) {
  const json nodes = page.Call("Accessibility.getFullAXTree")["nodes"];
  std::map<std::string, const json*> byId;
  for (const json& node : nodes) byId[node.value("nodeId", "")] = &node;
  for (const json& node : nodes) {
    if (node.value("ignored", false) || node["role"].value("value", "") != "status") continue;
    bool polite = false;
    for (const json& property : node.value("properties", json::array()))
      if (property.value("name", "") == "live") polite = property["value"].value("value", "") == "polite";
    if (!polite) return "(a status region that is not polite)";
    std::string text;
    std::vector<const json*> pending = {&node};
    while (!pending.empty()) {
      const json* current = pending.back();
      pending.pop_back();
      if ((*current)["role"].value("value", "") == "StaticText")
        text += (*current)["name"].value("value", "");
      const json children = current->value("childIds", json::array());
      for (auto child = children.rbegin(); child != children.rend(); ++child)
        if (byId.count(*child)) pending.push_back(byId[*child]);
    }
    return text;
  }
  return "(no status region)";
}

bool WaitForSpoken(PageControl& page, const std::function<bool(const std::string&)>& done,
                   std::chrono::milliseconds limit = 30s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done(Spoken(page))) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}
bool WaitForSpoken(PageControl& page, const std::string& text) {
  return WaitForSpoken(page, [&](const std::string& spoken) { return spoken == text; });
}

// How often the live region has been written since the page was opened.
void CountRegionChanges(PageControl& page) {
  page.Evaluate(
      "window.qebSpokenChanges = 0; new MutationObserver(records => window.qebSpokenChanges += "
      "records.length)"
      ".observe(document.getElementById('spoken'), {childList: true});");
}
int RegionChanges(PageControl& page) {
  return page.Evaluate("window.qebSpokenChanges").get<int>();
}

// axe-core's findings of the WCAG 2.1 A and AA rules on the page as it is,
// one line each.
std::vector<std::string> AxeViolations(PageControl& page) {
  std::ifstream file(QEB_AXE_SCRIPT);
  if (!file) return {"axe-core is not installed (scripts/test.sh installs it): " QEB_AXE_SCRIPT};
  std::stringstream source;
  source << file.rdbuf();
  page.Evaluate(source.str());
  const json found = page.Evaluate(
      "axe.run(document, {runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa']}})"
      ".then(r => r.violations.map(v => v.id + ': ' + v.help + ' at ' + v.nodes.map(n => n.target.join(' '))"
      ".join(', ')))");
  if (!found.is_array()) return {"axe-core did not run: " + found.dump()};
  return found.get<std::vector<std::string>>();
}

// A script's value, or null while the page is between two documents.
json ValueWhileReloading(PageControl& page, const std::string& expression) {
  try {
    return page.Evaluate(expression);
  } catch (const std::runtime_error&) {
    return nullptr;
  }
}

// Waits until the page was loaded anew: the mark set in the old one is gone
// and the new session shows its welcome screen.
bool ReloadedToWelcome(PageControl& page) {
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until) {
    const json text = ValueWhileReloading(
        page,
        "window.qebMark === undefined && window.qebTerminal ? qebTerminal.buffer.active.getLine(1)"
        ".translateToString() : ''");
    if (text.is_string() && text.get<std::string>().find("Velmor QEB Assessment Test") != std::string::npos)
      return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

std::string Rows(const std::string& screen, std::initializer_list<int> rows) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string picked;
  for (int row : rows) picked += (row <= static_cast<int>(lines.size()) ? lines[row - 1] : "") + "\n";
  return picked;
}

// The rows around the work area: the frame, the title, the counter, the
// bar and the status line. Where a question differs from the page's (the
// order is random) these still must not.
std::string OuterRows(const std::string& screen) {
  return Rows(screen, {1, 2, 3, 20, 21, 22, 23, 24, 25});
}

// A student at the page and the same student at a console, key for key.
struct TwoStudents {
  PageControl& page;
  ConsoleProgram& console;

  void Press(const std::string& key) {
    static const std::map<std::string, std::string> kBytes = {
        {"Enter", "\r"}, {"ArrowDown", "\x1bOB"}, {"ArrowUp", "\x1bOA"}, {"Escape", "\x1b"}};
    page.Press(key);
    const auto named = kBytes.find(key);
    console.Send(named != kBytes.end() ? named->second : key);
    if (key == "Escape") std::this_thread::sleep_for(100ms);  // not the start of a longer key
  }
  // Both show the same screen once the page says what it means.
  void SameScreen(const std::string& step) {
    const std::string shown = page.ScreenText();
    EXPECT_TRUE(console.WaitUntil([&](const VirtualScreen& s) { return s.Text() == shown; }))
        << step << ":\n"
        << console.Screen().Text() << "the page:\n"
        << shown;
  }
  void SameOuterRows(const std::string& step) {
    const std::string shown = OuterRows(page.ScreenText());
    EXPECT_TRUE(console.WaitUntil([&](const VirtualScreen& s) { return OuterRows(s.Text()) == shown; }))
        << step << ":\n"
        << console.Screen().Text() << "the page:\n"
        << page.ScreenText();
  }
};

// "Question 2 of 5. Which ...? A, The Nile. B, ..." has this many choices:
// the last letter that begins a sentence of it.
int ChoicesOf(const std::string& question) {
  int choices = 0;
  const std::regex choice(R"([.?!:] ([A-J]), )");
  for (auto it = std::sregex_iterator(question.begin(), question.end(), choice); it != std::sregex_iterator();
       ++it)
    choices = std::max(choices, (*it)[1].str()[0] - 'A' + 1);
  return choices;
}

TEST(QebWebReader, TheLiveRegionSaysEachStepOfAWholeTestAndAConsoleShowsNoneOfIt) {
  if (!std::filesystem::exists(kChromium)) GTEST_SKIP() << "chromium is not installed";
  OpenedPage opened("?reader=1");
  PageControl& page = opened.page;
  SampleCourse console;
  ConsoleProgram program(console.Dir());
  TwoStudents student{page, program};
  page.Call("Accessibility.enable");

  ASSERT_TRUE(page.WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s)) << page.ScreenText();
  CountRegionChanges(page);
  EXPECT_EQ(page.Evaluate("qebTerminal.options.screenReaderMode"), true) << "?reader=1";
  EXPECT_EQ(page.Evaluate("document.getElementById('reader-switch').checked"), true);
  EXPECT_EQ(
      page.Evaluate("document.querySelector('.xterm-accessibility .live-region').getAttribute('aria-live')"),
      "off")
      << "the terminal's own echo of every redraw is silenced";
  ASSERT_TRUE(WaitForSpoken(page, [](const std::string& s) {
    return s.starts_with("Welcome to the Velmor QEB Assessment Test.") &&
           s.ends_with("Press any key to continue ...");
  })) << Spoken(page);
  student.SameScreen("the welcome screen");

  // Each step of signing on says what it asks, and what was typed.
  struct Step {
    std::vector<std::string> keys;
    std::string said;
  };
  const Step signOn[] = {
      {{"Enter"}, "Enter your FIRST name: Press ESC to exit."},
      {{"e", "v", "a"}, "EVA"},
      {{"Enter"}, "Enter your LAST name: Press ESC to exit."},
      {{"w", "e", "b"}, "WEB"},
      {{"Enter"}, "'EVA WEB' is not yet recognized. Do you wish to add EVA WEB? (Y/N), default N"},
      {{"y"}, "Y"},
      {{"Enter"}, "Test List. A, World Geography, 1 of 3"},
      {{"Enter"}, "Options. Take a Test, 1 of 3"},
  };
  for (const Step& step : signOn) {
    for (const std::string& key : step.keys) student.Press(key);
    ASSERT_TRUE(WaitForSpoken(page, step.said)) << "after " << step.keys.back() << ": " << Spoken(page);
    student.SameScreen(step.said);
  }
  student.Press("Enter");
  ASSERT_TRUE(WaitForSpoken(page, [](const std::string& s) { return s.starts_with("World Geography. A, "); }))
      << Spoken(page);
  student.SameScreen("the section menu");

  // The questions: each is said when it appears, then each choice as the
  // down arrow highlights it, one change of the region for each key; the
  // last choice is the answer.
  student.Press("Enter");
  int questions = 0;
  for (;; ++questions) {
    ASSERT_LT(questions, 50);
    ASSERT_TRUE(WaitForSpoken(page, [](const std::string& s) {
      return s.starts_with("Question ") || s.find("You scored") != std::string::npos;
    })) << Spoken(page);
    const std::string question = Spoken(page);
    if (!question.starts_with("Question ")) break;
    EXPECT_NE(page.ScreenText().find(question.substr(0, question.find('.'))), std::string::npos)
        << "the counter on the screen: " << question;
    if (questions == 0) {
      const std::vector<std::string> faults = AxeViolations(page);
      EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    }
    const int choices = ChoicesOf(question);
    ASSERT_GE(choices, 2) << question;
    for (int choice = 1; choice <= choices; ++choice) {
      const int before = RegionChanges(page);
      student.Press("ArrowDown");
      const std::string letter(1, static_cast<char>('A' + choice - 1));
      const std::string place = ", " + std::to_string(choice) + " of " + std::to_string(choices);
      ASSERT_TRUE(WaitForSpoken(
          page, [&](const std::string& s) { return s.starts_with(letter + ", ") && s.ends_with(place); }))
          << "choice " << letter << ": " << Spoken(page);
      EXPECT_NE(question.find(Spoken(page).substr(0, Spoken(page).size() - place.size())), std::string::npos)
          << "the choice as the question said it";
      std::this_thread::sleep_for(300ms);
      EXPECT_EQ(RegionChanges(page), before + 1) << "choice " << letter << " said once";
    }
    student.SameOuterRows("question " + std::to_string(questions + 1));
    student.Press("Enter");
  }
  EXPECT_GT(questions, 1);

  // The score, as the screen shows it.
  const std::string screen = page.ScreenText();
  std::smatch score;
  ASSERT_TRUE(std::regex_search(screen, score, std::regex(R"(You scored (\d+) out of (\d+)\.)"))) << screen;
  std::smatch percent;
  ASSERT_TRUE(std::regex_search(screen, percent, std::regex(R"(Percentage Score: +(\d+)%)"))) << screen;
  const std::string said =
      "You scored " + score[1].str() + " out of " + score[2].str() + ", " + percent[1].str() + " percent";
  EXPECT_NE(Spoken(page).find(said), std::string::npos) << Spoken(page);
  EXPECT_TRUE(Spoken(page).starts_with("Test Results for: EVA WEB.")) << Spoken(page);
  EXPECT_TRUE(Spoken(page).ends_with("Section Menu, 1 of 4")) << Spoken(page);
  student.SameOuterRows("the result");
}

// Announcements that come in a quick run are read once, the last of them;
// a broken one is passed over.
TEST(QebWebReader, AQuickRunOfAnnouncementsIsReadOnceTheLast) {
  if (!std::filesystem::exists(kChromium)) GTEST_SKIP() << "chromium is not installed";
  OpenedPage opened;
  PageControl& page = opened.page;
  ASSERT_TRUE(page.WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s)) << page.ScreenText();
  page.Call("Accessibility.enable");
  ASSERT_TRUE(WaitForSpoken(page, [](const std::string& s) { return s.starts_with("Welcome"); }));
  CountRegionChanges(page);
  page.Evaluate(
      "qebTerminal.write('\\x1b]7531;A, The Nile, 1 of 4\\x1b\\\\\\x1b]7531;B, The Amazon, 2 of 4\\x1b\\\\"
      "\\x1b]7531;bad %E2%28\\x1b\\\\');");
  ASSERT_TRUE(WaitForSpoken(page, "B, The Amazon, 2 of 4")) << Spoken(page);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(RegionChanges(page), 1);
  EXPECT_EQ(Spoken(page), "B, The Amazon, 2 of 4");
  EXPECT_EQ(page.ScreenText().find("7531"), std::string::npos) << "nothing of them on the screen";
}

// A click on the page's text or its margin, or a tap, gives the keyboard
// back to the terminal; the switch is remembered; the line of keys fits the
// device; a session that has ended is dimmed, says why, and starts again by
// its button at once or by a key only after a pause.
TEST(QebWebReader, TheTerminalKeepsTheKeyboardAndAnEndedSessionLooksEnded) {
  if (!std::filesystem::exists(kChromium)) GTEST_SKIP() << "chromium is not installed";
  OpenedPage opened;
  PageControl& page = opened.page;
  ASSERT_TRUE(page.WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s)) << page.ScreenText();
  const std::string terminalHasKeyboard =
      "document.activeElement && document.activeElement.classList.contains('xterm-helper-textarea')";
  EXPECT_EQ(page.Evaluate(terminalHasKeyboard), true);
  EXPECT_TRUE(page.Evaluate("document.getElementById('key-help').textContent")
                  .get<std::string>()
                  .starts_with("Keys:"));

  for (const char* place : {"#idle", "#course", "#screen"}) {
    page.Evaluate("document.activeElement.blur()");
    ASSERT_EQ(page.Evaluate(terminalHasKeyboard), false);
    auto [x, y] = page.CentreOf(place);
    if (std::string(place) == "#screen") x = 3;  // the black margin beside the terminal
    page.Click(x, y);
    EXPECT_EQ(page.Evaluate(terminalHasKeyboard), true) << "a click on " << place;
  }
  page.Press("Enter");
  ASSERT_TRUE(page.WaitFor("Enter your FIRST name:")) << "the key went to the terminal";

  // The switch turns the terminal's screen reader mode on, is remembered,
  // and leaves the keyboard with the terminal.
  const auto [switchX, switchY] = page.CentreOf("#reader");
  page.Click(switchX, switchY);
  EXPECT_EQ(page.Evaluate("qebTerminal.options.screenReaderMode"), true);
  EXPECT_EQ(page.Evaluate("localStorage.getItem('qeb-screen-reader')"), "on");
  EXPECT_EQ(page.Evaluate(terminalHasKeyboard), true);

  // ESC at the first name ends the program: the session has ended.
  page.Evaluate("window.qebMark = 1");
  page.Press("Escape");
  ASSERT_TRUE(page.WaitFor("Press any key to continue ...")) << page.ScreenText();
  page.Press("Enter");
  // A key at once, as if typed in the last instant, starts nothing.
  json early;
  for (int attempt = 0; attempt < 600; ++attempt) {
    early = page.Evaluate(
        "(() => { if (!window.qebEndedAt) return -1; window.dispatchEvent(new KeyboardEvent('keydown', "
        "{key: 'x', bubbles: true})); return Date.now() - window.qebEndedAt; })()");
    if (early.get<long>() >= 0) break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_GE(early.get<long>(), 0) << "the session did not end";
  ASSERT_LT(early.get<long>(), 1000) << "the key came too late to check the pause";
  EXPECT_EQ(page.Evaluate("window.qebEnded"), "The program has ended.");
  EXPECT_EQ(page.Evaluate("document.getElementById('ended').hidden"), false);
  EXPECT_EQ(page.Evaluate("document.getElementById('ended-why').textContent"), "The program has ended.");
  EXPECT_EQ(page.Evaluate("document.getElementById('again').textContent"), "Start again");
  EXPECT_LT(page.Evaluate("parseFloat(getComputedStyle(document.getElementById('terminal')).opacity)")
                .get<double>(),
            0.5)
      << "the terminal is dimmed";
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(page.Evaluate("window.qebMark"), 1) << "a key within the pause started a new session";
  const std::vector<std::string> faults = AxeViolations(page);
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);

  // After the pause any key starts again, in a new session; the switch is
  // still on.
  while (page.Evaluate("Date.now() - window.qebEndedAt").get<long>() < 1100)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(page.Evaluate("document.activeElement.id"), "again") << "the button has the keyboard";
  page.Press("x");
  ASSERT_TRUE(ReloadedToWelcome(page)) << "a key after the pause";
  EXPECT_TRUE(page.Evaluate("window.qebEnded").is_null());
  EXPECT_EQ(page.Evaluate("document.getElementById('reader-switch').checked"), true) << "remembered";
  EXPECT_EQ(page.Evaluate("qebTerminal.options.screenReaderMode"), true);

  // The button starts again at once.
  page.Evaluate("window.qebMark = 2");
  page.Press("Enter");
  ASSERT_TRUE(page.WaitFor("Enter your FIRST name:"));
  page.Press("Escape");
  ASSERT_TRUE(page.WaitFor("Press any key to continue ..."));
  page.Press("Enter");
  ASSERT_TRUE(page.WaitFor(
      [&](const std::string&) { return page.Evaluate("document.getElementById('ended').hidden") == false; }));
  const auto [againX, againY] = page.CentreOf("#again");
  page.Click(againX, againY);
  ASSERT_TRUE(ReloadedToWelcome(page)) << "the button";

  // On a tablet the line names the buttons under the screen, and a tap on
  // the page's text gives the keyboard back too.
  page.Call("Emulation.setTouchEmulationEnabled", {{"enabled", true}, {"maxTouchPoints", 5}});
  page.Evaluate("window.qebMark = 3");
  page.Call("Page.reload");
  ASSERT_TRUE(ReloadedToWelcome(page)) << "the reload with touch";
  EXPECT_TRUE(page.Evaluate("document.getElementById('key-help').textContent")
                  .get<std::string>()
                  .starts_with("Use the buttons under the screen:"));
  page.Evaluate("document.activeElement.blur()");
  const auto [idleX, idleY] = page.CentreOf("#idle");
  for (const char* type : {"touchStart", "touchEnd"})
    page.Call(
        "Input.dispatchTouchEvent",
        {{"type", type},
         {"touchPoints",
          std::string(type) == "touchEnd" ? json::array() : json::array({{{"x", idleX}, {"y", idleY}}})}});
  ASSERT_TRUE(
      page.WaitFor([&](const std::string&) { return page.Evaluate(terminalHasKeyboard) == true; }, 5s))
      << "a tap on the page's text";
}

TEST(QebWebReader, APasteTooLongToTypeIsToldUnderTheScreenAndTheSessionGoesOn) {
  if (!std::filesystem::exists(kChromium)) GTEST_SKIP() << "chromium is not installed";
  OpenedPage opened;
  PageControl& page = opened.page;
  ASSERT_TRUE(page.WaitFor("Velmor QEB Assessment Test, Ver. 2.1", 60s)) << page.ScreenText();
  page.Evaluate("qebTerminal.paste('a'.repeat(5000))");
  const std::string notice = "document.getElementById('notice').textContent";
  ASSERT_TRUE(page.WaitFor([&](const std::string&) { return page.Evaluate(notice) == kInputTooLong; }, 10s))
      << page.Evaluate(notice);
  EXPECT_EQ(page.Evaluate("document.getElementById('notice').getAttribute('role')"), "alert");
  EXPECT_TRUE(page.Evaluate("window.qebEnded").is_null()) << page.Evaluate("window.qebEnded");
  // None of it was typed: the welcome screen still waits for its key.
  EXPECT_NE(page.ScreenText().find("Velmor QEB Assessment Test, Ver. 2.1"), std::string::npos);
  page.Press("Enter");
  EXPECT_TRUE(page.WaitFor("Enter your FIRST name:")) << page.ScreenText();
}

}  // namespace
}  // namespace qeb::web::testing

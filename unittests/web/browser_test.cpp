// The page in a real browser: headless Chromium, driven through its
// DevTools protocol, opens qeb-web's page, and a student takes a test with
// the keys of a keyboard. The screens read from the page's terminal equal
// a console's at the same points, and a screenshot shows the program's
// colours.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "chromium_page.h"
#include "web_rig.h"

namespace qeb::web::testing {
namespace {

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

/*
 * Compares a screen's text form with a kept ".screen" file, or rewrites that file when an update
 * is asked for. ExpectScreen turns the image into text, takes the folder QEB_GOLDEN_DIR and reads
 * the environment flag, then passes them to MatchesGolden. MatchesGolden either writes the file or
 * reads it whole and compares it byte for byte. On a mismatch, FirstDifference walks both texts
 * line by line so that the failure message names the first line that differs.
 */
#include "support/golden.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/headless.h"

namespace qeb::support {

namespace {

// Only the exact value "1" asks for an update; "0", "true" or an empty value all compare as usual.
bool UpdateRequested() {
  const char* flag = std::getenv("QEB_UPDATE_GOLDEN");
  return flag != nullptr && std::string_view(flag) == "1";
}

// The first line where the two texts differ, both versions shown.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream want(expected);
  std::istringstream got(actual);
  std::string wantLine, gotLine;
  for (int line = 1;; ++line) {
    const bool moreWant = static_cast<bool>(std::getline(want, wantLine));
    const bool moreGot = static_cast<bool>(std::getline(got, gotLine));
    // Both texts ran out on the same line, yet the whole strings differ, so the difference lies
    // only in what getline removes, such as a final newline that one of them lacks.
    if (!moreWant && !moreGot) return "texts differ only in line ends";
    if (!moreWant || !moreGot || wantLine != gotLine) {
      return "first difference at line " + std::to_string(line) +
             ":\n  golden: " + (moreWant ? wantLine : "<end>") +
             "\n  actual: " + (moreGot ? gotLine : "<end>");
    }
  }
}

}  // namespace

::testing::AssertionResult MatchesGolden(const std::string& actual, const std::string& directory,
                                         const std::string& goldenName, bool update) {
  // goldenName may hold slashes, so "menu/main" maps to <directory>/menu/main.screen.
  const std::filesystem::path file = std::filesystem::path(directory) / (goldenName + ".screen");
  if (update) {
    // Creates the subfolders that a goldenName such as "menu/main" implies.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << actual;
    // The stream state after writing covers both a failed open and a failed write.
    if (!out) return ::testing::AssertionFailure() << "cannot write golden file " << file.string();
    return ::testing::AssertionSuccess();
  }
  // Binary mode keeps line ends as stored, so the comparison sees them unchanged.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return ::testing::AssertionFailure() << "golden file " << file.string()
                                         << " is missing; run the test with QEB_UPDATE_GOLDEN=1 to "
                                            "create it, then check it by eye.\nActual screen:\n"
                                         << actual;
  }
  std::ostringstream expected;
  expected << in.rdbuf();
  // Exact comparison, including trailing newlines and any carriage returns.
  if (expected.str() == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "screen differs from golden file " << file.string() << "; "
                                       << FirstDifference(expected.str(), actual)
                                       << "\n(QEB_UPDATE_GOLDEN=1 rewrites it if the change is "
                                          "intended.)\nActual screen:\n"
                                       << actual;
}

void ExpectScreen(const platform::ScreenImage& image, const std::string& goldenName) {
  EXPECT_TRUE(MatchesGolden(platform::ScreenToText(image), QEB_GOLDEN_DIR, goldenName, UpdateRequested()));
}

}  // namespace qeb::support

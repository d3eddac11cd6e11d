/*
 * Tests the message-file reader. ShowMessageSection finds a section by its "#NAME#count" header,
 * shows the section's lines in the work area page by page and waits for a key after each page.
 * ReadMessageLine returns one line at a time, skipping lines that start with "!", and reports the
 * last line by returning false. MessageLineCount parses the count after the header. Each
 * parameterised case gives the file text, the section name and the expected texts of every page,
 * checked from snapshots taken before each key.
 */
#include "screen/message_sections.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "screen/screen_primitives.h"
#include "screen_fixture.h"
#include "support/golden.h"

namespace qeb::screen {
namespace {

// Text shown on a page: screen column and row of its first character.
struct Shown {
  int column;
  int row;
  std::string text;
};

struct SectionCase {
  const char* name;
  std::string file;  // lines joined with CR LF
  const char* section;
  std::vector<std::vector<Shown>> pages;  // one entry per key prompt
};

std::string Lines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += std::string(line) + "\r\n";
  return out;
}

// The work area rows 4-21 as a page with exactly these texts should show them.
std::map<int, std::string> ExpectedWorkArea(const std::vector<Shown>& page) {
  std::map<int, std::string> rows;
  for (int row = 4; row <= 21; ++row) rows[row] = std::string(80, ' ');
  // Rows start as 80 blanks and each expected text overwrites its own columns, so every cell of
  // rows 4 to 21 is checked.
  for (const Shown& shown : page) rows[shown.row].replace(shown.column - 1, shown.text.size(), shown.text);
  return rows;
}

class SectionTest : public ScreenTest, public ::testing::WithParamInterface<SectionCase> {};

TEST_P(SectionTest, ShowsEachPageWhereItsCountPutsIt) {
  const SectionCase& c = GetParam();
  dir.WriteFile("QEB~MSG.TXT", c.file);
  // One snapshot and one x are queued per page; each snapshot records the screen before the x that
  // ends its page is read.
  for (std::size_t page = 0; page < c.pages.size(); ++page) Type("<SNAP:page" + std::to_string(page) + ">x");
  ShowMessageSection(s, pc.machine.files, "QEB~MSG.TXT", c.section);
  EXPECT_TRUE(pc.keys.Finished()) << "one key prompt per page";
  for (std::size_t page = 0; page < c.pages.size(); ++page) {
    const platform::ScreenImage& image = pc.keys.snapshots.at("page" + std::to_string(page));
    for (const auto& [row, text] : ExpectedWorkArea(c.pages[page]))
      EXPECT_EQ(platform::ScreenRow(image, row), text) << "page " << page << ", row " << row;
    // Row 23 holds the prompt from column 3 on every page.
    EXPECT_EQ(platform::ScreenRow(image, 23).substr(2, kPressAnyKey.size()), kPressAnyKey);
  }
  // Afterwards: work area and status line blank, the full screen current, the file closed.
  for (int row = 4; row <= 23; ++row) EXPECT_EQ(Row(row), std::string(80, ' '));
  EXPECT_EQ(s.con.WindowTop(), 1);
  EXPECT_EQ(s.con.WindowBottom(), 25);
  EXPECT_EQ(pc.machine.files.OpenHandleCount(), 0);
}

const std::string kWelcome3 =
    Lines({"! the greeting", "#WELCOME#3", "one", "! not counted", "two", "three", "#END#"});

// On the first page a count of 3 or 4 starts the text at row 11, a count of 1 or 2 at row 12, and
// no count at row 13. Lines starting with "%%" other than page breaks take no row, but an empty
// line does. Because ReadMessageLine returns false on the last line and that line is not shown,
// "three" is lost when there is no closing line. A section also stops at the next header, and a
// name in the wrong case finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Sections, SectionTest,
    ::testing::Values(
        SectionCase{"CommentsNeitherShownNorCounted",
                    kWelcome3,
                    "WELCOME",
                    {{{7, 11, "one"}, {7, 12, "two"}, {7, 13, "three"}}}},
        // The last line of a file is never shown.
        SectionCase{"WithoutClosingLineLastLineIsLost",
                    Lines({"!x", "#WELCOME#3", "one", "!y", "two", "three"}),
                    "WELCOME",
                    {{{7, 11, "one"}, {7, 12, "two"}}}},
        SectionCase{
            "HeaderWithoutCount", Lines({"#WELCOME#", "one", "#END#"}), "WELCOME", {{{7, 13, "one"}}}},
        SectionCase{"CountWithTrailingBlankIsZero",
                    Lines({"#WELCOME#3 ", "one", "#END#"}),
                    "WELCOME",
                    {{{7, 13, "one"}}}},
        SectionCase{
            "CountWithLeadingBlanks", Lines({"#WELCOME#  4", "one", "#END#"}), "WELCOME", {{{7, 11, "one"}}}},
        // Later pages are written in the work window: one column further right.
        SectionCase{"PageBreakWithCount",
                    Lines({"#WELCOME#1", "one", "%%P5", "two", "three", "#END#"}),
                    "WELCOME",
                    {{{7, 12, "one"}}, {{8, 10, "two"}, {8, 11, "three"}}}},
        SectionCase{"BarePageBreak",
                    Lines({"#WELCOME#1", "one", "%%P", "two", "#END#"}),
                    "WELCOME",
                    {{{7, 12, "one"}}, {{8, 7, "two"}}}},
        SectionCase{"ControlLineSkippedPercentTextShown",
                    Lines({"#WELCOME#3", "%%X", "50%%", "%P%", "#END#"}),
                    "WELCOME",
                    {{{7, 11, "50%%"}, {7, 12, "%P%"}}}},
        SectionCase{"EmptyLineIsAnEmptyRow",
                    Lines({"#WELCOME#3", "one", "", "three", "#END#"}),
                    "WELCOME",
                    {{{7, 11, "one"}, {7, 13, "three"}}}},
        SectionCase{
            "SectionEndsAtAnyHashLine", Lines({"#A#2", "a1", "#B#2", "b1", "#END#"}), "B", {{{7, 12, "b1"}}}},
        SectionCase{"SectionNameCaseCounts", kWelcome3, "Welcome", {{}}},
        SectionCase{"HeaderOnLastLineShowsNothing", Lines({"one", "#WELCOME#3"}), "WELCOME", {{}}},
        SectionCase{"NameIsMatchedAsPrefixOfTheLine", Lines({"#WELCOME#2", "one", "#END#"}), "WELCOM", {{}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the file the work area stays blank, but the prompt still waits for one key.
TEST_F(ScreenTest, MissingFileShowsOnlyThePrompt) {
  Type("<SNAP:page>x");
  ShowMessageSection(s, pc.machine.files, "QEB~MSG.TXT", "WELCOME");
  const platform::ScreenImage& image = pc.keys.snapshots.at("page");
  for (int row = 4; row <= 21; ++row) EXPECT_EQ(platform::ScreenRow(image, row), std::string(80, ' '));
  EXPECT_TRUE(pc.keys.Finished());
}

TEST_F(ScreenTest, FirstPageGolden) {
  dir.WriteFile("qeb~msg.txt", kWelcome3);  // found whatever the case of the name on disk
  Type("<SNAP:page>x");
  ShowMessageSection(s, pc.machine.files, "QEB~MSG.TXT", "WELCOME");
  support::ExpectScreen(pc.keys.snapshots.at("page"), "screen/message_first_page");
}

TEST_F(ScreenTest, SecondPageGolden) {
  // The snapshot comes after the first x, so it shows the second page.
  dir.WriteFile("TAMB.TXT", Lines({"#CLOSING#2", "first page", "%%P5", "second page", "line two", "#END#"}));
  Type("x<SNAP:page>x");
  ShowMessageSection(s, pc.machine.files, "TAMB.TXT", "CLOSING");
  support::ExpectScreen(pc.keys.snapshots.at("page"), "screen/message_second_page");
}

TEST_F(ScreenTest, WelcomeScreenGolden) {
  dir.WriteFile("QEB~MSG.TXT",
                Lines({"#WELCOME#2", "Welcome to the practice tests.", "Good luck!", "#END#"}));
  // Row 25 is written first so the test can show that the welcome screen leaves it alone. After
  // the key, the frame stays while its text is cleared.
  WriteAt(s, 1, 25, "row 25 stays");
  Type("<SNAP:welcome>x");
  WelcomeScreen(s, pc.machine.files);
  support::ExpectScreen(pc.keys.snapshots.at("welcome"), "screen/welcome");
  EXPECT_EQ(Row(25).substr(0, 12), "row 25 stays");
  EXPECT_EQ(CharAt(1, 12), 0xDB) << "the frame stays after the text is gone";
  EXPECT_EQ(CharAt(2, 12), ' ');
}

struct ReadCase {
  const char* name;
  std::string file;
  std::vector<std::pair<std::string, bool>> reads;
};

class ReadMessageLineTest : public ScreenTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadMessageLineTest, SkipsCommentsAndReportsTheLastLine) {
  const ReadCase& c = GetParam();
  dir.WriteFile("M.TXT", c.file);
  platform::TextFile file;
  file.Assign(pc.machine.files, "M.TXT");
  file.OpenRead();
  for (const auto& [text, more] : c.reads) {
    // Each read must overwrite "junk", and on an empty file the line becomes "".
    std::string line = "junk";
    EXPECT_EQ(ReadMessageLine(file, line), more);
    EXPECT_EQ(line, text);
  }
  file.Close();
}

// A longer line is cut to 81 characters and the rest of that line is dropped, so the next read
// returns "next".
INSTANTIATE_TEST_SUITE_P(
    Files, ReadMessageLineTest,
    ::testing::Values(
        ReadCase{"Empty", "", {{"", false}}},
        ReadCase{"CommentsSkipped", "!a\r\nx\r\n!b\r\ny\r\nz\r\n", {{"x", true}, {"y", true}, {"z", false}}},
        ReadCase{"TrailingCommentIsNoLine", "x\r\n!b\r\n", {{"x", true}, {"", false}}},
        ReadCase{"LastLineWithoutLineEnd", "a\nb", {{"a", true}, {"b", false}}},
        ReadCase{"LongLineCut",
                 std::string(100, 'w') + "\r\nnext\r\n",
                 {{std::string(81, 'w'), true}, {"next", false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageLineCount, ReadsADecimalIntegerOrZero) {
  // Only an optional run of leading blanks, at most one sign and then digits to the end give a
  // number. A trailing blank, trailing text, an empty string, "+-1" and "99999" all give 0.
  const std::pair<const char*, int> cases[] = {{"3", 3},   {"  12", 12}, {"3 ", 0}, {"", 0},      {"x", 0},
                                               {"-2", -2}, {"+4", 4},    {"4x", 0}, {"99999", 0}, {"+-1", 0}};
  for (const auto& [text, count] : cases) EXPECT_EQ(MessageLineCount(text), count) << '"' << text << '"';
}

}  // namespace
}  // namespace qeb::screen

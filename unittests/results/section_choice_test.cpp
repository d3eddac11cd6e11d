/*
 * Checks ChooseSection, which builds the section menu from a test's chapter list and sizes and
 * places its box. It runs the menu on queued keys and hands back the chosen key node, a return to
 * the options, or a quit. SectionMenuRig fills the list from a node pool, as pairs of key node and
 * title node, over a headless screen. Choose queues the keys before the call, because the menu
 * reads them while it runs.
 */
#include "results/section_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/exit_request.h"
#include "platform/headless.h"
#include "screen/screen_primitives.h"
#include "support/golden.h"
#include "support/scratch_dir.h"

namespace qeb::results {
namespace {

// A section menu on a headless screen over the chapter pairs of a test.
struct SectionMenuRig {
  explicit SectionMenuRig(const std::vector<std::string>& titles, std::string testTitle = "Geography") {
    screen::SetNormalColours(s);
    pc.machine.console.ClrScr();
    title.Text = std::move(testTitle);
    // Each chapter adds two nodes, the key "secN" and then its title.
    for (std::size_t i = 0; i < titles.size(); ++i) {
      common::LineNode* key = common::NewLineNode(pool);
      key->Text = "sec" + std::to_string(i + 1);
      common::AppendLine(chapters, key);
      common::LineNode* name = common::NewLineNode(pool);
      name->Text = titles[i];
      common::AppendLine(chapters, name);
    }
  }
  // Runs the menu with the keys; the chosen key node's text, or "" when
  // the student went back.
  std::string Choose(const std::string& keys, std::int16_t wantedMode = kTakeTest) {
    pc.keys.Type(keys);
    mode = wantedMode;
    std::int16_t start = 1;
    common::LineNode* chosen = nullptr;
    ChooseSection(s, r, title, chapters, start, chosen, mode);
    // A null chosen node means the student went back; it is reported here as an empty string.
    return chosen == nullptr ? std::string() : chosen->Text;
  }
  const platform::ScreenImage& Snap(const std::string& name) const { return pc.keys.snapshots.at(name); }

  support::ScratchDir dir;
  platform::HeadlessMachine pc{dir.path()};
  screen::Screen s{pc.machine.console, pc.keys};
  ResultsState r;
  common::NodePool pool;
  common::LineNode title;
  common::LineList chapters = nullptr;
  std::int16_t mode = kTakeTest;
};

TEST(ChooseSection, ThreeChaptersGiveABoxFromRowSixToTwelve) {
  SectionMenuRig rig({"Capitals", "Rivers", "Mountains of the world"});
  EXPECT_EQ(rig.Choose("<SNAP:menu><DOWN><DOWN><CR>"), "sec3");
  support::ExpectScreen(rig.Snap("menu"), "results/section_menu");
  const screen::MenuRecord& m = rig.r.SectionMenu;
  // Three chapters plus Options and Quit make five items.
  ASSERT_EQ(m.ItemCount, 5);
  // " C - Mountains of the world " is the widest: 28 columns from 40 - 14.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(m.Item(i).Row, 6 + i);
    EXPECT_EQ(m.Item(i).Column, 26);
    EXPECT_EQ(m.Item(i).Length, 28);
  }
  // The box starts one column left of the items and is two columns wider, giving 25 and 30. Its
  // separator value of 10 lies between the chapters on rows 7 to 9 and Options on row 11.
  EXPECT_EQ(m.Box.Column, 25);
  EXPECT_EQ(m.Box.Width, 30);
  EXPECT_EQ(m.Box.Height, 7);
  EXPECT_EQ(m.Box.Separator, 10);
  EXPECT_EQ(m.Item(4).Lines[0], " Options ");
  EXPECT_EQ(m.Item(4).Row, 11);
  EXPECT_EQ(m.Item(5).Lines[0], " Quit ");
  EXPECT_EQ(rig.r.LastSectionChoice, 3);
  EXPECT_EQ(rig.r.CurrentTestTitle, "Geography");
  // The chosen text is the title as it stands in the item line, trailing blank included.
  EXPECT_EQ(ChosenSectionText(rig.r), "Mountains of the world ");
  EXPECT_EQ(rig.mode, kTakeTest);
}

TEST(ChooseSection, WidthsComeFromTheLongestTitleOrTheMenuTitle) {
  struct Case {
    std::string testTitle;
    std::string chapter;
    int width, column;
  };
  // The width is the larger of 5 + chapter + 1 and the test title + 2: 36 from a 30-letter chapter
  // (a 34-letter title ties at 36), and 42 from a 40-letter title. The column is 40 less half the
  // width: 22 and 19.
  const Case cases[] = {
      {"Geography", std::string(30, 'x'), 36, 22},           // " A - ", 30, " "
      {std::string(34, 'T'), std::string(30, 'x'), 36, 22},  // title + 2 = 36 still
      {std::string(40, 'T'), "Short", 42, 19},               // the title is wider
  };
  for (const Case& c : cases) {
    SectionMenuRig rig({c.chapter}, c.testTitle);
    rig.Choose("<CR>");
    EXPECT_EQ(rig.r.SectionMenu.Item(1).Length, c.width) << c.testTitle;
    EXPECT_EQ(rig.r.SectionMenu.Item(1).Column, c.column) << c.testTitle;
    EXPECT_EQ(rig.r.SectionMenu.Item(1).Lines[0].size(), static_cast<std::size_t>(c.width));
    EXPECT_EQ(rig.r.SectionMenu.Box.Column, c.column - 1);
    EXPECT_EQ(rig.r.SectionMenu.Box.Width, c.width + 2);
  }
}

TEST(ChooseSection, OnlyTenOfTwelveChaptersAreOffered) {
  std::vector<std::string> titles;
  for (int i = 1; i <= 12; ++i) titles.push_back("Chapter " + std::to_string(i));
  SectionMenuRig rig(titles);
  // j picks the tenth item. The count of 12 is ten chapters plus Options and Quit, so chapters 11
  // and 12 are never offered.
  EXPECT_EQ(rig.Choose("j<CR>"), "sec10");
  EXPECT_EQ(rig.r.SectionMenu.ItemCount, 12);
  EXPECT_EQ(rig.r.SectionMenu.Item(10).Lines[0].substr(0, 16), " J - Chapter 10 ");
  EXPECT_EQ(rig.r.SectionMenu.Item(11).Lines[0], " Options ");
}

TEST(ChooseSection, OptionsOrEscapeGoBackAndQuitEndsTheRun) {
  for (const char* keys : {"<ESC><CR>", "o<CR>", "<UP><LEFT><CR>"}) {
    SectionMenuRig rig({"Capitals"});
    // Each key sequence leaves the mode at kBackToOptions with no chapter chosen.
    // LastSectionChoice is 2, the Options item that follows the single chapter.
    EXPECT_EQ(rig.Choose(keys, kSeeReport), "") << keys;
    EXPECT_EQ(rig.mode, kBackToOptions) << keys;
    EXPECT_EQ(rig.r.LastSectionChoice, 2) << keys;
  }
  SectionMenuRig quit({"Capitals"});
  // Quit leaves by throwing ExitRequest rather than by returning.
  EXPECT_THROW(quit.Choose("q<CR>"), common::ExitRequest);
}

TEST(ChooseSection, ATestWithoutChaptersOffersOnlyOptionsAndQuitInsideItsBox) {
  SectionMenuRig rig({});
  // With no chapters, a bare return picks Options, the first item, which sits on row 8 one column
  // inside the box.
  EXPECT_EQ(rig.Choose("<SNAP:empty><CR>", kSeeReport), "");
  support::ExpectScreen(rig.Snap("empty"), "results/section_menu_empty");
  const screen::MenuRecord& m = rig.r.SectionMenu;
  ASSERT_EQ(m.ItemCount, 2);
  EXPECT_EQ(m.Box.Row, 6);
  EXPECT_EQ(m.Box.Height, 4);
  EXPECT_EQ(m.Item(1).Row, 8);
  EXPECT_EQ(m.Item(1).Column, m.Box.Column + 1);
  EXPECT_EQ(rig.mode, kBackToOptions);
}

}  // namespace
}  // namespace qeb::results

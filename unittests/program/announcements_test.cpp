// What the program says each screen means, for a student who cannot see
// it: the announcement a whole run hands its display when it waits for a
// key, at every kind of screen.
#include <gtest/gtest.h>

#include <string>

#include "quiz_fixture.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace qeb::program {
namespace {

using support::ProgramRun;
using support::ScratchDir;

const std::string kSignOn = " ";  // past the welcome text
const std::string kNewStudent = kSignOn + "ann<CR>lee<CR>y<CR>";
const std::string kFirstQuestion = kNewStudent + "<CR><CR><CR>";
const std::string kResult = kFirstQuestion + "a<CR>a<CR>c<CR>";

struct Case {
  const char* name;
  std::string script;  // the run stops where the script ends
  std::string said;    // the last announcement
  int ordered = 3;     // questions kept in their section's order
};

// Every announcement of a run on a fresh quiz, up to where the script ends.
std::vector<std::string> RunUntilScriptEnds(const Case& c) {
  ScratchDir data;
  WriteQuiz(data);
  ProgramRun run(data.path(), data.path());
  KeepItemOrder(run.hm.random, c.ordered);
  run.Run(c.script);
  EXPECT_TRUE(run.scriptRanOut) << platform::ScreenChars(run.Screen());
  return run.hm.display.announcements;
}

class Announcement : public ::testing::TestWithParam<Case> {};

TEST_P(Announcement, SaysWhatTheScreenMeans) {
  const std::vector<std::string> said = RunUntilScriptEnds(GetParam());
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back(), GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Announcement,
    ::testing::Values(
        Case{"welcome_page", "", "Welcome to the practice tests. Good luck! Press any key to continue ..."},
        Case{"first_name_prompt", kSignOn, "Enter your FIRST name: Press ESC to exit."},
        Case{"typed_letters", kSignOn + "an", "AN"}, Case{"backspace", kSignOn + "ann<BS>", "AN"},
        Case{"nothing_left", kSignOn + "a<BS>", "blank"},
        Case{"refused_letter", kSignOn + "aë", "ë cannot be in a name."},
        Case{"last_name_prompt", kSignOn + "ann<CR>", "Enter your LAST name: Press ESC to exit."},
        Case{"name_too_long", kSignOn + "elizabeth<CR>leeson<CR>",
             "Sorry, ELIZABETH LEESON is too long. (Max: 12 letters). Press any key to continue ..."},
        Case{"add_question_with_its_default", kSignOn + "ann<CR>lee<CR>",
             "'ANN LEE' is not yet recognized. Do you wish to add ANN LEE? (Y/N), default N"},
        Case{"key_typed_in_the_answer_field", kSignOn + "ann<CR>lee<CR>y", "Y"},
        Case{"course_menu_title_and_highlight", kNewStudent, "Test List. A, Quiz, 1 of 1"},
        Case{"menu_without_letters_counts_every_item", kNewStudent + "<CR>", "Options. Take a Test, 1 of 3"},
        Case{"highlight_moved", kNewStudent + "<CR><DOWN>", "Section Report, 2 of 3"},
        Case{"section_menu", kNewStudent + "<CR><CR>", "Quiz. A, Three capitals, 1 of 4"},
        Case{"way_out_without_a_place", kNewStudent + "<CR><CR><ESC>", "Options"},
        Case{"question", kFirstQuestion, "Question 1 of 3. Which one? A, Lima. B, Paris. C, Rome. D, Oslo"},
        Case{"first_choice", kFirstQuestion + "<DOWN>", "A, Lima, 1 of 4"},
        Case{"each_choice_as_the_arrows_move", kFirstQuestion + "<DOWN><DOWN>", "B, Paris, 2 of 4"},
        Case{"last_choice", kFirstQuestion + "d", "D, Oslo, 4 of 4"},
        Case{"letter", kFirstQuestion + "c", "C, Rome, 3 of 4"},
        Case{"skip", kFirstQuestion + "s", "Skip the question"},
        Case{"cancel", kFirstQuestion + "cc", "Cancel the test"},
        Case{"cancel_question", kFirstQuestion + "<ESC><CR>",
             "Are you sure you want to cancel the test? (Y/N), default N"},
        Case{"next_question", kFirstQuestion + "b<CR>",
             "Question 2 of 3. Which one? A, Lima. B, Paris. C, Rome. D, Oslo"},
        Case{"result", kResult,
             "Test Results for: ANN LEE. Quiz, Three capitals. You scored 2 out of 3, 66 percent. Section "
             "Menu, 1 of 4"},
        Case{"print_question", kResult + "p<CR>", "Do you want prescriptions printed? (Y/N), default Y"},
        Case{"section_report", kResult + "<CR><ESC><CR>s<CR><CR>",
             "Quiz, Three capitals. 2 correct out of 3, 66 percent. In all, 2 correct out of 3, 66 percent. "
             "Section Menu, 1 of 4"},
        Case{"empty_section_report", kNewStudent + "<CR>s<CR><CR>",
             "Quiz, Three capitals. No questions answered yet in this section. Section Menu, 1 of 4"},
        Case{"question_that_cannot_be_shown", kNewStudent + "<CR><CR>d<CR>a<CR>",
             "Question 2 of 4. Item gone couldn't be found on the disk. Press any key to continue ...", 4},
        Case{"closing_text", kSignOn + "<ESC>", "Thank you for practising. Press any key to continue ..."}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Keys typed ahead pass screens by: only the screen the program then waits
// on is said, once.
TEST(AnnouncementTest, KeysTypedAheadSayOnlyTheScreenTheyLeadTo) {
  const std::vector<std::string> oneByOne =
      RunUntilScriptEnds({"one_by_one", kFirstQuestion + "<DOWN><DOWN>", ""});
  const std::vector<std::string> typedAhead =
      RunUntilScriptEnds({"typed_ahead", kFirstQuestion + "{<DOWN><DOWN>}", ""});
  ASSERT_EQ(typedAhead.size() + 1, oneByOne.size());
  EXPECT_EQ(typedAhead.back(), "B, Paris, 2 of 4");
  EXPECT_EQ(typedAhead[typedAhead.size() - 2], oneByOne[oneByOne.size() - 3]) << "the question";
}

// A key that changes nothing says nothing: the bell of a letter no item
// carries, RETURN on the start slot.
TEST(AnnouncementTest, AKeyThatChangesNothingSaysNothing) {
  const std::vector<std::string> before = RunUntilScriptEnds({"question", kFirstQuestion, ""});
  const std::vector<std::string> after = RunUntilScriptEnds({"bells", kFirstQuestion + "x<CR>", ""});
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace qeb::program

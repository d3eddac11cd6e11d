// Following saved answers from the version of a section they were taken
// on to today's: which question a position went to, and what a saved code
// says as saved and by today's key.
#include "results_export/answer_follow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "students/question_versions.h"

namespace qeb::results_export {
namespace {

std::vector<std::string> Item(const std::string& key, char answer, const std::string& stem,
                              const std::vector<std::string>& choices) {
  std::vector<std::string> lines = {"#" + key, std::string(1, answer), "", stem, ""};
  for (std::size_t c = 0; c < choices.size(); ++c)
    lines.push_back(std::string(1, static_cast<char>('A' + c)) + ". " + choices[c]);
  return lines;
}

// A question of a version: its key, whether the key is a name from the
// course source, its stem.
struct Held {
  std::string key;
  bool named;
  std::string stem;
};

students::SectionVersion VersionOf(const std::vector<Held>& held) {
  students::SectionVersion version;
  students::QuestionNames names;
  for (const Held& h : held)
    if (h.named) names.insert(h.key);
  for (const Held& h : held)
    version.questions.push_back(
        students::DescribeQuestion(h.key, Item(h.key, 'A', h.stem, {"x", "y"}), names));
  return version;
}

// A question is followed by its name, else by its stem: one that gains or
// changes its name keeps its stem and is followed; an unnamed one whose
// stem was edited is another question; a named one is followed by its name
// whatever its stem.
TEST(AnswerFollow, AQuestionIsFollowedByItsNameThenByItsStem) {
  struct Case {
    const char* name;
    std::vector<Held> before, after;
    std::vector<int> to;
  };
  const std::vector<Case> cases = {
      {"gains a name",
       {{"eco-1", false, "Plants take in"}, {"eco-2", false, "Bees"}},
       {{"eco/photo", true, "Plants take in"}, {"eco-2", false, "Bees"}},
       {0, 1}},
      {"changes its name",
       {{"eco/photo", true, "Plants take in"}, {"eco-2", false, "Bees"}},
       {{"eco/air", true, "Plants take in"}, {"eco-2", false, "Bees"}},
       {0, 1}},
      {"moved behind a new one",
       {{"eco-1", false, "Plants take in"}, {"eco-2", false, "Bees"}},
       {{"eco-1", false, "Bees"}, {"eco-2", false, "Fungi"}, {"eco-3", false, "Plants take in"}},
       {2, 0}},
      {"unnamed, stem edited",
       {{"eco-1", false, "Plants take in"}, {"eco-2", false, "Bees"}},
       {{"eco-1", false, "Plants breathe in"}, {"eco-2", false, "Bees"}},
       {-1, 1}},
      {"named, stem edited",
       {{"eco/photo", true, "Plants take in"}, {"eco-2", false, "Bees"}},
       {{"eco/photo", true, "Plants breathe in"}, {"eco-2", false, "Bees"}},
       {0, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchPositions(VersionOf(c.before), VersionOf(c.after)), c.to) << c.name;
}

// A right answer to a tenth choice is stored as ':' (J's code minus 16): it
// is right as saved, by today's key too, no key changed, and a regrade
// leaves it; found by position and through a recorded version alike.
TEST(AnswerFollow, ARightAnswerToTheTenthChoiceIsRightAsSaved) {
  const std::vector<std::string> ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  SectionQuestions today;
  today.fetched = true;
  today.version.questions.push_back(students::DescribeQuestion("q1", Item("q1", 'J', "Tenth?", ten), {}));
  today.version.questions.push_back(students::DescribeQuestion("q2", Item("q2", 'B', "Second?", ten), {}));
  ASSERT_EQ(today.version.questions[0].answer, 'J');
  today.versionFingerprint = students::VersionFingerprint(today.version);
  today.fingerprint = 7;
  const students::VersionsFile none;
  for (const std::uint64_t fingerprint : {today.fingerprint, today.versionFingerprint}) {
    SCOPED_TRACE(fingerprint == today.fingerprint ? "by position" : "through its version");
    TestResult test;
    test.codes = ":J";  // J right, J wrong
    test.details = students::TestDetails{0, 0, fingerprint, "acct"};
    const FollowedTest followed = FollowTest(test, today, none);
    ASSERT_TRUE(followed.followable);
    ASSERT_EQ(followed.answers.size(), 2u);
    const FollowedAnswer& right = followed.answers[0];
    EXPECT_TRUE(right.taken);
    EXPECT_EQ(right.letter, 'J');
    EXPECT_TRUE(right.rightAsSaved);
    EXPECT_TRUE(right.rightToday);
    EXPECT_FALSE(right.keyChanged);
    EXPECT_EQ(followed.answers[1].letter, 'J');
    EXPECT_FALSE(followed.answers[1].rightAsSaved);
    const std::optional<Rescored> rescored = RescoreTest(test, today, none);
    ASSERT_TRUE(rescored);
    EXPECT_EQ(rescored->codes, ":J");
  }
}

}  // namespace
}  // namespace qeb::results_export

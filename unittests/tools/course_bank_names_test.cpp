// Question banks of learning-management systems name their questions per
// category (Q1, Q2, ... in every one): a name that another key of the course
// also has is qualified by its chapter's key, said once per file, while the
// keys a teacher wrote keep their form and a collision of two of them still
// stops the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "course/course_reader.h"
#include "shared/course_layout.h"
#include "support/scratch_dir.h"

namespace qeb::course {
namespace {

std::string Chapter(const std::string& key, const std::string& file) {
  return "[[test.chapter]]\nkey = \"" + key + "\"\ntitle = \"Chapter " + key + "\"\nquestions = \"" + file +
         "\"\n";
}

std::string Course(const std::string& chapters) {
  return "[[test]]\nbank = 1\nfile = \"BANK.BNK\"\ntitle = \"Named questions\"\n" + chapters;
}

const std::string kGift = "::Q1:: Two and two?{=four ~five}\n\n::Q2:: Three and three?{=six ~seven}\n";
const std::string kXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n<question type=\"multichoice\">\n"
    "<name><text>Q1</text></name>\n<questiontext format=\"html\"><text>Red or blue?</text></questiontext>\n"
    "<answer fraction=\"100\"><text>red</text></answer>\n<answer fraction=\"0\"><text>blue</text></answer>\n"
    "</question>\n</quiz>\n";

// The question keys of each chapter, in the order laid out.
std::map<std::string, std::vector<std::string>> KeysByChapter(const DataPlan& plan,
                                                              const std::vector<std::string>& chapters) {
  std::map<std::string, std::vector<std::string>> keys;
  for (const BankPlan& bank : plan.banks)
    for (const Item& item : bank.items)
      for (const std::string& chapter : chapters)
        if (item.key == chapter)
          for (std::size_t line = 3; line < item.lines.size(); ++line)
            keys[chapter].push_back(item.lines[line]);
  return keys;
}

TEST(BankNames, ANameUsedTwiceInACourseIsQualifiedByItsChapter) {
  support::ScratchDir dir;
  dir.WriteFile("src/a.gift", kGift);
  dir.WriteFile("src/b.xml", kXml);
  dir.WriteFile("src/c.txt", "Aiken with a key?\nA. yes\nB. no\nANSWER: A\nKEY: Q2\n");
  dir.WriteFile("src/d.gift", "::Unique:: Alone?{=yes ~no}\n");
  dir.WriteFile("src/course.toml", Course(Chapter("ca", "a.gift") + Chapter("cb", "b.xml") +
                                          Chapter("cc", "c.txt") + Chapter("cd", "d.gift")));
  Diagnostics diag;
  const DataPlan plan = LayOutCourse(ReadCourseSource(dir.PathOf("src"), diag), diag);
  ASSERT_TRUE(diag.errors.empty()) << diag.errors[0].message;
  const auto keys = KeysByChapter(plan, {"ca", "cb", "cc", "cd"});
  EXPECT_EQ(keys.at("ca"), (std::vector<std::string>{"ca/Q1", "ca/Q2"}));
  EXPECT_EQ(keys.at("cb"), (std::vector<std::string>{"cb/Q1"}));
  EXPECT_EQ(keys.at("cc"), (std::vector<std::string>{"Q2"}));  // the teacher's own key
  EXPECT_EQ(keys.at("cd"), (std::vector<std::string>{"Unique"}));
  std::map<std::string, int> told;
  for (const Diagnostic& warning : diag.warnings)
    if (warning.message.find("qualified by their chapter's key") != std::string::npos)
      ++told[std::filesystem::path(warning.place.file).filename().string()];
  EXPECT_EQ(told, (std::map<std::string, int>{{"a.gift", 1}, {"b.xml", 1}}));
}

TEST(BankNames, KeysTheTeacherWroteTwiceStillStopTheBuild) {
  support::ScratchDir dir;
  dir.WriteFile("src/a.txt", "First?\nA. yes\nB. no\nANSWER: A\nKEY: K1\n");
  dir.WriteFile("src/b.txt", "Second?\nA. yes\nB. no\nANSWER: A\nKEY: K1\n");
  dir.WriteFile("src/course.toml", Course(Chapter("ca", "a.txt") + Chapter("cb", "b.txt")));
  Diagnostics diag;
  LayOutCourse(ReadCourseSource(dir.PathOf("src"), diag), diag);
  ASSERT_EQ(diag.errors.size(), 1u);
  EXPECT_NE(diag.errors[0].message.find("duplicate key \"K1\""), std::string::npos) << diag.errors[0].message;
}

}  // namespace
}  // namespace qeb::course

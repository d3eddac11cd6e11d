// Question banks as learning-management systems export them, compiled into
// courses: chapters take their category of one shared bank, kinds this
// program cannot give are skipped with warnings, and a course sent back out
// as GIFT and compiled again gives the same items.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "course/course_build.h"
#include "course/course_reader.h"
#include "course/course_writer.h"
#include "shared/data_dir_reader.h"
#include "support/scratch_dir.h"

namespace qeb::course {
namespace {

namespace fs = std::filesystem;

// Directory of the bank files the tests copy. QEB_SOURCE_DIR must be defined for the build, and
// the trailing slash lets a bare file name be appended.
const std::string kBanks = std::string(QEB_SOURCE_DIR) + "/unittests/tools/banks/";

// Writes one TOML chapter table whose "category" names the category of the shared bank that this
// chapter takes. Only the field values vary; the field order is fixed.
std::string Chapter(const std::string& key, const std::string& title, const std::string& file,
                    const std::string& category) {
  return "[[test.chapter]]\nkey = \"" + key + "\"\ntitle = \"" + title + "\"\nquestions = \"" + file +
         "\"\ncategory = \"" + category + "\"\n";
}

std::string Course(const std::string& title, const std::string& chapters) {
  return "[[test]]\nbank = 1\nfile = \"BANK.BNK\"\ntitle = \"" + title + "\"\n" + chapters;
}

// The source directory "src" with the course and a copy of the bank.
void WriteSource(const support::ScratchDir& dir, const std::string& bank, const std::string& toml) {
  // The "src" directory is made first because std::filesystem::copy_file does not create missing
  // parent directories and throws when the target's directory is absent.
  dir.MakeDir("src");
  fs::copy_file(kBanks + bank, dir.PathOf("src/" + bank));
  dir.WriteFile("src/course.toml", toml);
}

// Maps each regular file's path, relative to sub, to its contents. Two trees compare equal only
// with the same file names and the same bytes. std::map orders the keys, so the order the
// directory iterator visits files does not matter.
std::map<std::string, std::string> Files(const support::ScratchDir& dir, const std::string& sub) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.PathOf(sub)))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir.PathOf(sub)).string()] =
          dir.ReadFile(sub + "/" + fs::relative(entry.path(), dir.PathOf(sub)).string());
  return files;
}

std::size_t CountWarnings(const Diagnostics& diag, const std::string& words) {
  std::size_t n = 0;
  // The bool from the comparison adds 0 or 1, so n counts the warnings whose message contains
  // words anywhere.
  for (const Diagnostic& w : diag.warnings) n += w.message.find(words) != std::string::npos;
  return n;
}

// questions gives the expected question count for each chapter in course order. skipped and
// figures are the expected numbers of "skipped a " and "refers to a figure" warnings.
struct BankCase {
  const char* bank;
  std::string toml;
  std::vector<std::size_t> questions;  // per chapter
  std::size_t skipped;
  std::size_t figures;
};

TEST(QuestionBanks, ChaptersTakeTheirCategoryOfOneBank) {
  const BankCase cases[] = {
      {"mixed_bank.gift",
       Course("World Geography", Chapter("rivers", "Rivers of the world", "mixed_bank.gift", "Rivers") +
                                     Chapter("capitals", "Capital cities", "mixed_bank.gift", "Capitals") +
                                     Chapter("mountains", "Mountains and ranges", "mixed_bank.gift",
                                             "Default for Geography 101/Mountains")),
       {7, 10, 5},
       8,
       1},
      {"mixed_bank.xml",
       Course("World History",
              Chapter("ancient", "The ancient world", "mixed_bank.xml", "Ancient") +
                  Chapter("medieval", "The Middle Ages", "mixed_bank.xml", "Medieval") +
                  Chapter("modern", "Modern times", "mixed_bank.xml", "top/Default for History 101/Modern")),
       {6, 7, 7},
       10,
       1},
  };
  for (const BankCase& c : cases) {
    support::ScratchDir dir;
    WriteSource(dir, c.bank, c.toml);
    Diagnostics diag;
    const course::Course read = ReadCourseSource(dir.PathOf("src"), diag);
    // gtest evaluates the streamed message only when the assertion fails, so diag.errors[0] is
    // read only when an error exists.
    ASSERT_TRUE(diag.errors.empty()) << c.bank << ": " << FormatDiagnostic(diag.errors[0], "error");
    ASSERT_EQ(read.tests.size(), 1u);
    std::vector<std::size_t> counts;
    // Counts are collected in chapter order. For example, the GIFT case expects rivers 7, capitals
    // 10 and mountains 5.
    for (const course::Chapter& chapter : read.tests[0].chapters) counts.push_back(chapter.questions.size());
    EXPECT_EQ(counts, c.questions) << c.bank;
    EXPECT_EQ(CountWarnings(diag, "skipped a "), c.skipped) << c.bank;
    EXPECT_EQ(CountWarnings(diag, "refers to a figure"), c.figures) << c.bank;
    // Every warning must carry a line number above zero, so each skipped question or figure points
    // at a line of the bank.
    for (const Diagnostic& w : diag.warnings)
      EXPECT_GT(w.place.line, 0) << c.bank << ": " << FormatDiagnostic(w, "warning");
    BuildFigures figures;
    // The same source must also build into "data" despite the warnings collected while reading.
    EXPECT_TRUE(BuildCourse(dir.PathOf("src"), dir.PathOf("data"), diag, figures)) << c.bank;
  }
}

TEST(QuestionBanks, ACategoryThatHoldsNoQuestionWarns) {
  support::ScratchDir dir;
  WriteSource(
      dir, "mixed_bank.gift",
      Course("World Geography", Chapter("deserts", "Deserts of the world", "mixed_bank.gift", "Deserts") +
                                    Chapter("rivers", "Rivers of the world", "mixed_bank.gift", "Rivers")));
  Diagnostics diag;
  ReadCourseSource(dir.PathOf("src"), diag);
  EXPECT_TRUE(diag.errors.empty());
  ASSERT_EQ(CountWarnings(diag, "in the category \"Deserts\""), 1u);
  EXPECT_EQ(diag.warnings[0].place.line, 8);  // the chapter's "questions" line
}

// GIFT -> data directory -> GIFT -> data directory: the same items, and the
// second export is the first one again.
TEST(QuestionBanks, GiftRoundTripKeepsTheItems) {
  // The XML bank goes through the same path, so an export to GIFT must also reproduce items that
  // were read from XML.
  for (const char* bank : {"mixed_bank.gift", "gift_examples.gift", "mixed_bank.xml"}) {
    support::ScratchDir dir;
    // A single chapter, "all", takes the whole bank.
    WriteSource(dir, bank, Course("A bank sent back and forth", Chapter("all", "Every question", bank, "")));
    Diagnostics diag;
    BuildFigures figures;
    ASSERT_TRUE(BuildCourse(dir.PathOf("src"), dir.PathOf("data"), diag, figures)) << bank;
    const course::Course first = ReadDataDirectory(dir.PathOf("data"), diag);
    // The data directory is read back into a course and written out as GIFT source in "gift1".
    // That source is then compiled into "again".
    ASSERT_TRUE(WriteCourseSource(first, dir.PathOf("gift1"), diag, QuestionFormat::kGift)) << bank;
    ASSERT_TRUE(BuildCourse(dir.PathOf("gift1"), dir.PathOf("again"), diag, figures)) << bank;
    const course::Course second = ReadDataDirectory(dir.PathOf("again"), diag);
    ASSERT_TRUE(WriteCourseSource(second, dir.PathOf("gift2"), diag, QuestionFormat::kGift)) << bank;
    ASSERT_TRUE(diag.errors.empty()) << bank;
    // The first comparison checks the compiled output, and the second checks that exporting twice
    // gives identical GIFT files.
    EXPECT_EQ(Files(dir, "data"), Files(dir, "again")) << bank;
    EXPECT_EQ(Files(dir, "gift1"), Files(dir, "gift2")) << bank;
    const auto exported = Files(dir, "gift1");
    // The exported chapter's questions land under "bank/" in a file whose name carries the chapter
    // key "all".
    EXPECT_EQ(exported.count("bank/01-all.gift"), 1u) << bank;
  }
}

}  // namespace
}  // namespace qeb::course

// The versions file and the question names file: what a reader makes of
// whole, torn, damaged and foreign bytes, and what a question's identity
// rests on.
#include "students/question_versions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/checksum.h"
#include "students/question_names.h"

namespace qeb::students {
namespace {

std::vector<std::string> Item(const std::string& key, const std::string& answer, const std::string& stem,
                              const std::vector<std::string>& choices) {
  std::vector<std::string> lines = {"#" + key, answer, "", stem, ""};
  for (std::size_t c = 0; c < choices.size(); ++c)
    lines.push_back(std::string(1, static_cast<char>('A' + c)) + ". " + choices[c]);
  return lines;
}

SectionVersion Sample(char answer) {
  SectionVersion v;
  v.sectionFingerprint = 42;
  v.questions.push_back(DescribeQuestion(
      "eco-1", Item("eco-1", std::string(1, answer), "Plants take in", {"Oxygen", "CO2"}), std::nullopt));
  v.questions.push_back(DescribeQuestion("eco-2", Item("eco-2", "C", "Bees", {"a", "b", "c"}), std::nullopt));
  return v;
}

TEST(QuestionVersions, EntriesReadBackAndDamageLeavesOnlyItsOwnVersionUnknown) {
  const SectionVersion a = Sample('A'), b = Sample('B'), c = Sample('C');
  ASSERT_NE(VersionFingerprint(a), VersionFingerprint(b));
  const std::string whole = PackVersion(a) + PackVersion(b) + PackVersion(c);
  EXPECT_EQ(whole.size() % kVersionBlockSize, 0u);
  const auto all = UnpackVersions(whole);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all.at(VersionFingerprint(b)), b);

  struct Case {
    const char* what;
    std::string bytes;
    std::vector<const SectionVersion*> read;
  };
  std::string damaged = whole;
  damaged[PackVersion(a).size() + 30] ^= 1;  // a byte of b's entry
  // a's length damaged to reach over b's entry: its check fails there, and
  // the reading goes on at a's next block, not past b.
  std::string longer = whole;
  const std::size_t reach = PackVersion(a).size() + PackVersion(b).size() - 8;
  for (int i = 0; i < 4; ++i) longer[4 + i] = static_cast<char>((reach >> (8 * i)) & 0xff);
  // a's stored fingerprint disagrees with its positions, though its check
  // is made right again: a's version is not what the entry says it is.
  std::string misnamed = whole;
  misnamed[8] ^= 1;
  const std::size_t length = static_cast<unsigned char>(misnamed[4]) |
                             static_cast<std::size_t>(static_cast<unsigned char>(misnamed[5])) << 8;
  const std::uint32_t check =
      platform::Fnv1a32(reinterpret_cast<const std::uint8_t*>(misnamed.data()), length - 4);
  for (int i = 0; i < 4; ++i) misnamed[length - 4 + i] = static_cast<char>((check >> (8 * i)) & 0xff);
  const std::vector<Case> cases = {
      {"torn at the end", whole.substr(0, whole.size() - PackVersion(c).size() + 40), {&a, &b}},
      {"damaged in the middle", damaged, {&a, &c}},
      {"the first entry's length damaged", longer, {&b, &c}},
      {"the first entry's fingerprint wrong, its check right", misnamed, {&b, &c}},
      {"empty", "", {}},
      {"foreign", std::string(300, 'x'), {}},
  };
  for (const Case& k : cases) {
    const auto got = UnpackVersions(k.bytes);
    EXPECT_EQ(got.size(), k.read.size()) << k.what;
    for (const SectionVersion* v : k.read) EXPECT_EQ(got.count(VersionFingerprint(*v)), 1u) << k.what;
  }
}

// A question's identity is its name where it has one, else its stem: so a
// changed key, order or wording of its choices leave it, and only an
// unnamed question's stem changes it.
TEST(QuestionVersions, TheIdentityIsTheNameOrTheStem) {
  const QuestionNames names = {"named"};
  const auto base = DescribeQuestion("named", Item("named", "A", "Stem", {"x", "y"}), names);
  EXPECT_EQ(DescribeQuestion("named", Item("named", "B", "Other stem", {"y", "x"}), names).identity,
            base.identity);
  const auto unnamed = DescribeQuestion("c-3", Item("c-3", "A", "Stem", {"x", "y"}), names);
  EXPECT_EQ(DescribeQuestion("c-4", Item("c-4", "B", "Stem", {"y", "x"}), names).identity, unnamed.identity);
  EXPECT_NE(DescribeQuestion("c-3", Item("c-3", "A", "Stem!", {"x", "y"}), names).identity, unnamed.identity);
  const auto reordered = DescribeQuestion("c-3", Item("c-3", "B", "Stem", {"y", "x"}), names);
  EXPECT_EQ(reordered.choices, (std::vector<std::uint32_t>{unnamed.choices[1], unnamed.choices[0]}));
  EXPECT_EQ(reordered.answer, 'B');
  // An answer line that names no choice keys nothing, one past the last
  // choice neither.
  EXPECT_EQ(DescribeQuestion("c-3", Item("c-3", "E", "Stem", {"x", "y"}), names).answer, 0);
  EXPECT_EQ(DescribeQuestion("c-3", Item("c-3", "C", "Stem", {"x", "y"}), names).answer, 0);
  EXPECT_EQ(DescribeQuestion("c-3", Item("c-3", "b", "Stem", {"x", "y"}), names).answer, 'B');
}

TEST(QuestionNames, RoundTripAndDamageKnowsNoNames) {
  const QuestionNames names = {"alps", "photosynthesis", std::string(32, 'k')};
  const std::string bytes = PackQuestionNames(names);
  EXPECT_EQ(UnpackQuestionNames(bytes), names);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string damaged = bytes;
    damaged[at] ^= 0x20;
    EXPECT_EQ(UnpackQuestionNames(damaged), std::nullopt) << at;
  }
  EXPECT_EQ(UnpackQuestionNames(bytes.substr(0, bytes.size() - 1)), std::nullopt);
  EXPECT_EQ(UnpackQuestionNames(""), std::nullopt);
}

}  // namespace
}  // namespace qeb::students

/*
 * Tests ShuffleQuestions on line lists of header lines followed by question keys. The draws come
 * from a ScriptedRandom, so each expected order is fixed in advance. MakeList builds the list,
 * ShuffleQuestions reorders it in place, and Read flattens its texts and numbers for comparison.
 * ShuffleByWalking models the expected order by taking each draw from the keys still left and
 * placing it at the front.
 */
#include "taking/question_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"

namespace qeb::taking {
namespace {

// A flattened view of the list, with each node's text and number at the same index.
struct Shuffled {
  std::vector<std::string> texts;
  std::vector<int> numbers;
};

// A list of the three header lines and the given question keys.
common::LineList MakeList(common::NodePool& pool, int headers, const std::vector<std::string>& keys) {
  common::LineList list = nullptr;
  for (int i = 0; i < headers; ++i) {
    common::LineNode* node = common::NewLineNode(pool);
    node->Text = "H" + std::to_string(i + 1);
    // Headers are numbered 100 and up, so they cannot be confused with the numbers 1 to n that the
    // questions receive.
    node->Number = static_cast<std::int16_t>(100 + i);
    common::AppendLine(list, node);
  }
  for (const std::string& key : keys) {
    // Question nodes get no number here; the tests expect ShuffleQuestions to number them 1 to n
    // in their original order.
    common::LineNode* node = common::NewLineNode(pool);
    node->Text = key;
    common::AppendLine(list, node);
  }
  return list;
}

Shuffled Read(common::LineList list) {
  Shuffled out;
  for (; list != nullptr; list = list->Next) {
    out.texts.push_back(list->Text);
    out.numbers.push_back(list->Number);
  }
  return out;
}

// The procedure as it reads: each draw walks the list of questions left.
std::vector<std::string> ShuffleByWalking(std::vector<std::string> pool, const std::vector<int>& draws) {
  std::vector<std::string> placed;
  for (int draw : draws) {
    const std::size_t j = static_cast<std::size_t>(draw);
    // Each drawn key goes to the front, so the last draw ends up first: draws {2,0,0} on K1 K2 K3
    // take K3, then K1, then K2, which gives K2 K1 K3.
    placed.insert(placed.begin(), pool[j]);
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(j));
  }
  return placed;
}

TEST(ShuffleQuestions, DrawsTwoZeroZeroGiveK2K1K3AndTheNumbersStay) {
  common::NodePool pool;
  common::LineList list = MakeList(pool, 3, {"K1", "K2", "K3"});
  platform::FixedClock clock;
  platform::ScriptedRandom random;
  random.draws = {2, 0, 0};
  // The value -7 shows whether ShuffleQuestions writes the count at all.
  std::int16_t count = -7;
  ShuffleQuestions(list, count, clock, random);
  const Shuffled got = Read(list);
  EXPECT_EQ(got.texts, (std::vector<std::string>{"H1", "H2", "H3", "K2", "K1", "K3"}));
  EXPECT_EQ(got.numbers, (std::vector<int>{100, 101, 102, 2, 1, 3}))
      << "headers untouched, numbers in item order";
  EXPECT_EQ(count, 3);
  ASSERT_EQ(random.seeds.size(), 1u) << "seeded once, right before the draws";
  // The seed comes from the fixed clock's time, so it is the same on every run.
  EXPECT_EQ(random.seeds[0], platform::SeedFromTime(clock.time));
  // All three scripted draws were used, with none left over.
  EXPECT_TRUE(random.draws.empty());
}

TEST(ShuffleQuestions, ShortListsAreLeftAlone) {
  struct Case {
    int headers;
    std::vector<std::string> keys;
    std::vector<std::string> expected;
    std::int16_t count;
  };
  const Case cases[] = {
      {0, {}, {}, -7},
      {2, {}, {"H1", "H2"}, -7},
      {3, {}, {"H1", "H2", "H3"}, -7},
      {3, {"K1"}, {"H1", "H2", "H3", "K1"}, 1},  // the only draw has bound 1
  };
  for (const Case& c : cases) {
    common::NodePool pool;
    common::LineList list = MakeList(pool, c.headers, c.keys);
    platform::FixedClock clock;
    platform::ScriptedRandom random;
    // The expected counts show that a list without questions leaves count at -7, while a single
    // question sets it to 1.
    random.draws = {5};
    std::int16_t count = -7;
    ShuffleQuestions(list, count, clock, random);
    EXPECT_EQ(Read(list).texts, c.expected) << c.headers << " headers";
    EXPECT_EQ(count, c.count) << c.headers << " headers";
    if (!c.keys.empty()) {
      // The single question, after three headers, is numbered 1.
      EXPECT_EQ(list->Next->Next->Next->Number, 1);
    }
  }
}

TEST(ShuffleQuestions, GivesTheSameOrderAsWalkingTheListForAnyDraws) {
  for (int n : {2, 5, 17, 64, 300, 1025}) {
    std::vector<std::string> keys;
    for (int i = 1; i <= n; ++i) keys.push_back("Q" + std::to_string(i));
    platform::StandardRandom source;
    source.Seed(static_cast<std::uint32_t>(n));
    std::vector<int> draws;
    // Each draw is made with a bound of n, n-1, ..., 1, so every draw is below the number of keys
    // left; seeding with n makes each size repeatable.
    for (int left = n; left > 0; --left) draws.push_back(source.Draw(left));

    common::NodePool pool;
    common::LineList list = MakeList(pool, 3, keys);
    platform::FixedClock clock;
    platform::ScriptedRandom random;
    random.draws.assign(draws.begin(), draws.end());
    std::int16_t count = 0;
    ShuffleQuestions(list, count, clock, random);

    Shuffled got = Read(list);
    // Skips the three header lines, which stay in front.
    const std::vector<std::string> questions(got.texts.begin() + 3, got.texts.end());
    EXPECT_EQ(questions, ShuffleByWalking(keys, draws)) << n << " questions";
    for (std::size_t i = 3; i < got.texts.size(); ++i)
      EXPECT_EQ("Q" + std::to_string(got.numbers[i]), got.texts[i]) << "each keeps its item-order number";
    // An allocation count of n+3 means the shuffle relinked the nodes MakeList made and allocated
    // none of its own.
    EXPECT_EQ(pool.Allocated(), static_cast<std::size_t>(n + 3)) << "the same nodes, none made";
  }
}

}  // namespace
}  // namespace qeb::taking

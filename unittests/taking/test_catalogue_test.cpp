/*
 * Tests BuildTestCatalogue and LoadChapters, each of which fills a line list that is read here as
 * pairs of nodes: a key node, which may carry a number, followed by a title node numbered 0.
 * TakePairs turns a list into Pair values and frees it. FreeNodes counts the pool's free list, so
 * comparing it with the pool's allocation shows that every fetched line went back.
 */
#include "taking/test_catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/program.h"
#include "support/qeb_rig.h"

namespace qeb::taking {
namespace {

using support::QebRig;

// One pair of the list; number comes from the first node and is 0 when unset.
struct Pair {
  std::string first;
  std::string second;
  std::int16_t number = 0;
  bool operator==(const Pair&) const = default;
};

// Lets gtest print Pair values in failure messages.
std::ostream& operator<<(std::ostream& out, const Pair& p) {
  return out << "{" << p.first << ", " << p.second << ", " << p.number << "}";
}

// Reads the list as pairs and gives its nodes back to the pool.
std::vector<Pair> TakePairs(QebRig& rig, common::LineList& list) {
  std::vector<Pair> pairs;
  // Steps two nodes at a time; the break below stops on an odd node count before Next->Next would
  // be read through a null pointer.
  for (const common::LineNode* node = list; node != nullptr; node = node->Next->Next) {
    EXPECT_NE(node->Next, nullptr) << "a list of pairs";
    if (node->Next == nullptr) break;
    EXPECT_EQ(node->Next->Number, 0);
    pairs.push_back({node->Text, node->Next->Text, node->Number});
  }
  // Freed here so the callers' free-node checks cover the list's nodes too.
  common::FreeLineList(rig.q.services.Nodes, list);
  return pairs;
}

std::size_t FreeNodes(const common::NodePool& pool) {
  std::size_t n = 0;
  for (const common::LineNode* node = pool.Free; node != nullptr; node = node->Next) ++n;
  return n;
}

// A bank plan whose last field is left empty.
support::BankPlan Bank(std::int16_t number, std::string name, std::vector<support::ItemPlan> items) {
  return support::BankPlan{number, std::move(name), std::move(items), {}};
}

TEST(BuildTestCatalogue, TakesEachBanksTestItemInDirectoryOrder) {
  support::DataSetPlan plan;
  plan.banks = {
      Bank(1, "ALG.BNK", {{"balg", "#TALG\nAlgebra\nmore\n"}}),
      Bank(2, "NOTEST.BNK", {{"other", "#X\nNot under the bank key\n"}}),
      // The key file holds a longer key than the bank key: it is the test's.
      Bank(3, "X#CH.BNK", {{"bchem", "#TCH\nChemistry\n"}}),
      Bank(4, "ONE.BNK", {{"bone", "#TONE\n"}}),
      // Without ".BNK" the bank key is "b" alone, which names no test.
      Bank(5, "NOTES.DAT", {{"b", "#TB\nNot a test\n"}}),
  };
  QebRig rig(plan);
  rig.Open();
  common::LineList catalogue = nullptr;
  BuildTestCatalogue(rig.q.db, catalogue);
  // Each pair is the first two lines of a bank's test item; ONE has no second line, so its title
  // is empty.
  const std::vector<Pair> expected = {{"#TALG", "Algebra"}, {"#TCH", "Chemistry"}, {"#TONE", ""}};
  EXPECT_EQ(TakePairs(rig, catalogue), expected);
  // Every node is back on the free list, the catalogue's own because TakePairs freed them.
  EXPECT_EQ(FreeNodes(rig.q.services.Nodes), rig.q.services.Nodes.Allocated())
      << "fetched lines are released";
}

TEST(BuildTestCatalogue, IsEmptyWithoutTests) {
  support::DataSetPlan plan;
  plan.banks = {Bank(1, "A.BNK", {{"x", "#X\nx\n"}})};
  QebRig rig(plan);
  rig.Open();
  common::LineList catalogue = nullptr;
  BuildTestCatalogue(rig.q.db, catalogue);
  // With no test item the list stays null.
  EXPECT_EQ(catalogue, nullptr);
}

support::DataSetPlan ChapterData() {
  support::DataSetPlan plan;
  plan.banks = {Bank(1, "A.BNK",
                     {
                         {"T1", "#T1\nTitle\nC1\nC2\nC3\n"},
                         {"C1", "#C1\nChapter One\n"},
                         {"C2", "#C2\n"},
                         {"C3", "#C3\nChapter Three\n"},
                         // An empty line, a chapter that is not there and a line too
                         // long to be a key add no pairs.
                         {"T2", "#T2\nTitle Two\n\nC9\n" + std::string(33, 'C') + "\nC1\n"},
                         {"T3", "#T3\n"},
                     })};
  return plan;
}

TEST(LoadChapters, BuildsTheTestPairAndOnePairPerChapter) {
  struct Case {
    const char* key;
    std::vector<Pair> pairs;
  };
  // T2 counts seven lines with its closing one, so its number is 7 - 2 = 5. T3 has only its header
  // and closing line, giving 0, and T4 has no item and gives no pairs. The chapter C2, which is
  // present but has no title, is paired with "Unknown Chapter", while the absent C9 adds nothing.
  const std::vector<Case> cases = {
      // Five lines and the line that closes the item: 6 - 2.
      {"T1",
       {{"#T1", "Title", 4}, {"C1", "Chapter One"}, {"C2", "Unknown Chapter"}, {"C3", "Chapter Three"}}},
      {"T2", {{"#T2", "Title Two", 5}, {"C1", "Chapter One"}}},
      {"T3", {{"#T3", "", 0}}},
      {"T4", {}},
  };
  QebRig rig(ChapterData());
  rig.Open();
  for (const Case& c : cases) {
    common::LineList sections = nullptr;
    LoadChapters(rig.q.db, c.key, sections);
    EXPECT_EQ(TakePairs(rig, sections), c.pairs) << c.key;
    // Checked after each case, so a list that is not freed shows up in the case that built it.
    EXPECT_EQ(FreeNodes(rig.q.services.Nodes), rig.q.services.Nodes.Allocated()) << c.key;
  }
}

TEST(LoadChapters, KeepsTheBusyIndicatorMoving) {
  QebRig rig(ChapterData());
  rig.Open();
  // Places the busy indicator at column 50, row 23, so its drawn character can be read from the
  // screen image.
  common::SetBusyPosition(rig.q.services.Busy, 50, 23);
  const int phase = rig.q.services.Busy.BusyPhase;
  common::LineList sections = nullptr;
  LoadChapters(rig.q.db, "T4", sections);  // no item: only the first tick
  EXPECT_NE(rig.q.services.Busy.BusyPhase, phase);
  // Either of the first two busy characters is accepted.
  EXPECT_TRUE(rig.Image().At(50, 23).ch == common::kBusyChars[0] ||
              rig.Image().At(50, 23).ch == common::kBusyChars[1]);
}

}  // namespace
}  // namespace qeb::taking

/*
 * Tests for line lists and their node pool. NewLineNode takes a node from the pool's free chain
 * before it allocates one, and FreeLineList hands a whole list back to that chain and empties the
 * caller's variable. A pool's allocation count therefore grows only to the largest number of lines
 * held at once.
 */
#include "common/line_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qeb::common {
namespace {

// Sets Number to 1, 2, 3... and Extra to -1, -2, -3..., so the tests can see that reused nodes
// come back with both fields zeroed.
LineList ListOf(NodePool& pool, const std::vector<std::string>& texts) {
  LineList list = nullptr;
  std::int16_t n = 0;
  for (const std::string& text : texts) {
    LineNode* node = NewLineNode(pool);
    node->Text = text;
    node->Number = ++n;
    node->Extra = static_cast<std::int16_t>(-n);
    AppendLine(list, node);
  }
  return list;
}

TEST(LineList, NewNodeOnAnEmptyPoolAllocatesAFreshNode) {
  NodePool pool;
  LineNode* node = NewLineNode(pool);
  EXPECT_EQ(pool.Allocated(), 1u);
  EXPECT_EQ(pool.Free, nullptr);
  EXPECT_EQ(node->Next, nullptr);
  EXPECT_EQ(node->Number, 0);
  EXPECT_EQ(node->Extra, 0);
  EXPECT_TRUE(node->Text.empty());
}

TEST(LineList, FreedNodesComeBackInListOrderCleanAndWithoutAllocation) {
  NodePool pool;
  LineList list = ListOf(pool, {"one", "two", "three"});
  const std::vector<LineNode*> nodes = {LineAt(list, 0), LineAt(list, 1), LineAt(list, 2)};
  // The freed nodes come back in their old list order: "one", then "two", then "three".
  FreeLineList(pool, list);
  EXPECT_EQ(list, nullptr);
  for (LineNode* expected : nodes) {
    LineNode* node = NewLineNode(pool);
    EXPECT_EQ(node, expected);
    EXPECT_EQ(node->Next, nullptr);
    EXPECT_EQ(node->Number, 0);
    EXPECT_EQ(node->Extra, 0);
    EXPECT_TRUE(node->Text.empty());
  }
  EXPECT_EQ(pool.Allocated(), 3u);
  EXPECT_EQ(pool.Free, nullptr);
  NewLineNode(pool);
  EXPECT_EQ(pool.Allocated(), 4u) << "only an empty pool allocates";
}

// The list freed last goes in front: after freeing (a,b) and then (c), the pool hands out c first
// and then a, with three nodes allocated in all.
TEST(LineList, FreedListGoesInFrontOfWhatThePoolHeld) {
  NodePool pool;
  LineList first = ListOf(pool, {"a", "b"});
  LineList second = ListOf(pool, {"c"});
  LineNode* a = first;
  LineNode* c = second;
  FreeLineList(pool, first);
  FreeLineList(pool, second);
  EXPECT_EQ(NewLineNode(pool), c);
  EXPECT_EQ(NewLineNode(pool), a);
  EXPECT_EQ(pool.Allocated(), 3u);
}

TEST(LineList, FreeingAnEmptyListDoesNothing) {
  NodePool pool;
  LineList list = ListOf(pool, {"x"});
  FreeLineList(pool, list);
  LineNode* poolBefore = pool.Free;
  FreeLineList(pool, list);  // the variable is empty now
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(pool.Free, poolBefore);
  EXPECT_EQ(pool.Free->Next, nullptr) << "no cycle was made";
}

// The first list has 20 nodes, and the later lists have 5, 8, 11, 14 and 17 nodes, so each fits in
// what the pool already holds and the count stays at 20.
TEST(LineList, RefetchingTheLongestListAllocatesNothing) {
  NodePool pool;
  LineList list = ListOf(pool, std::vector<std::string>(20, "line"));
  for (int round = 0; round < 5; ++round) {
    FreeLineList(pool, list);
    list = ListOf(pool, std::vector<std::string>(static_cast<std::size_t>(5 + round * 3), "line"));
  }
  EXPECT_EQ(pool.Allocated(), 20u);
  FreeLineList(pool, list);
}

TEST(LineList, CountAndIndex) {
  NodePool pool;
  LineList list = ListOf(pool, {"a", "b", "c"});
  EXPECT_EQ(LineCount(list), 3u);
  EXPECT_EQ(LineCount(nullptr), 0u);
  EXPECT_EQ(LineAt(list, 2)->Text, "c");
  // LineAt counts from 0, so index 3 of a three-line list is past the end and gives nullptr.
  EXPECT_EQ(LineAt(list, 3), nullptr);
  FreeLineList(pool, list);
}

TEST(UpcaseText, ChangesOnlyLettersAToZ) {
  // The apostrophe, hyphen, digits, a byte above 127, and '{' and '`' (the characters just after
  // 'z' and just before 'a') all stay as they are.
  std::string text = "o'brien-smith 42 \x84z{`@";
  UpcaseText(text);
  EXPECT_EQ(text, "O'BRIEN-SMITH 42 \x84Z{`@");
}

}  // namespace
}  // namespace qeb::common

// Listing every key of the tree in order, and checking the tree's shape.
#include "itemdb/key_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "key_file_fixture.h"

namespace qeb::itemdb {
namespace {

using testing::Entry;
using testing::KeyFileFixture;
using testing::kKeyFile;
using testing::Leaf;
using testing::Page;

using Listing = std::vector<std::pair<std::string, std::int16_t>>;

// Gathers each key and record number in the order WalkKeys passes them to the callback, copying
// each key into a std::string, so a test can compare the whole listing with one expectation.
Listing Walk(KeyFile& kf) {
  Listing keys;
  WalkKeys(kf, [&keys](std::string_view key, std::int16_t record) { keys.emplace_back(key, record); });
  return keys;
}

TEST(WalkKeysTest, ListsStoredKeysInUnsignedOrderPrefixFirst) {
  KeyFileFixture f;
  f.Open();
  // Keys are added out of order, with one byte above 0x7F and one key that is a prefix of two
  // others, so the tree alone decides the order of the listing.
  for (const auto& [key, record] :
       Listing{{"b", 1}, {"ABY", 2}, {"\x90", 3}, {"AB", 4}, {"ABX", 5}, {"Z", 6}})
    f.Add(key, record);
  // The search puts the cursor on ABY before the walk, so the check after the walk shows that
  // walking does not move the cursor.
  f.Find("ABY");
  // Bytes compare as unsigned, so 0x90 sorts after 'b' (0x62) where a signed char would put it
  // first, and AB comes before ABX and ABY because a key sorts before its own extensions.
  EXPECT_EQ(Walk(f.kf), (Listing{{"AB", 4}, {"ABX", 5}, {"ABY", 2}, {"Z", 6}, {"b", 1}, {"\x90", 3}}));
  // The cursor stays where the last search left it.
  EXPECT_EQ(f.kf.KeyCurrentKey(), "ABY");
}

TEST(WalkKeysTest, EmptyTreesListNothingAndWriteNothing) {
  KeyFileFixture f;
  f.Open();
  EXPECT_TRUE(Walk(f.kf).empty());
  EXPECT_TRUE(CheckKeyTree(f.kf).empty());
  // After both calls the file is exactly the one page Page(-1, -1), so neither the walk nor the
  // check added or changed a page.
  EXPECT_EQ(f.Bytes(), Page(-1, -1));
}

TEST(WalkKeysTest, StopsAtDamageAndKeepsWhatCameBefore) {
  KeyFileFixture f;
  // A loop back to the root, a child past the end, and a bad kind.
  f.dir.WriteFile(kKeyFile, Page(-1, -1) + Page(2, -1, Leaf("A", 1) + Entry(kChildAndRecord, "B", 60, 2)) +
                                Page(1, 1,
                                     Leaf("C", 3) + "\x09\x01"
                                                    "D"));
  f.Open();
  // B is still listed from its own record even though its child page 60 is outside the file, and C
  // comes from page 2; D, behind the kind byte 9, never appears, and page 1 is not walked a second
  // time.
  EXPECT_EQ(Walk(f.kf), (Listing{{"A", 1}, {"B", 2}, {"C", 3}}));
}

// One damaged file image and the text of one report that CheckKeyTree must produce for it.
struct CheckCase {
  const char* name;
  std::string file;
  std::string problem;  // expected somewhere among the reports
};

TEST(CheckKeyTreeTest, ReportsEachKindOfDamage) {
  // Page 0 is the header and page 1 the root; the header's first link starts the free chain, so
  // the free chain cases build their own header pointing it at page 2 or at the root.
  const std::string header = Page(-1, -1);
  // In "key over 32 bytes" each fragment is legal but the full key is 30 + 3 = 33 bytes; in "order
  // across pages" the two B keys are equal, so keys must strictly increase even across a next
  // link.
  const CheckCase cases[] = {
      {"link past the end", header + Page(9, -1, Leaf("A", 1)), "page 1: link to page 9 outside the file"},
      {"page reached twice",
       header + Page(-1, -1, Entry(kChildOnly, "A", 2, -1) + Entry(kChildOnly, "B", 2, -1)) +
           Page(-1, -1, Leaf("X", 1)),
       "page 2 reached twice"},
      {"broken back link", header + Page(2, -1, Leaf("A", 1)) + Page(-1, 5, Leaf("B", 2)),
       "page 2: PrevPage is 5, expected 1"},
      {"bad kind", header + Page(-1, -1, Leaf("A", 1) + "\x05\x01Z"), "page 1 entry 2: bad entry kind 5"},
      {"fragment too long", header + Page(-1, -1, "\x02\x21" + std::string(40, 'x')),
       "page 1 entry 1: fragment length 33 over 32"},
      {"fragment past the page",
       header + Page(-1, -1,
                     Leaf(std::string(30, 'a'), 1) + Leaf(std::string(30, 'b'), 2) +
                         Leaf(std::string(30, 'c'), 3) + "\x02\x1f"),
       "page 1 entry 4: entry runs past the end of the page"},
      {"siblings out of order", header + Page(-1, -1, Leaf("B", 1) + Leaf("A", 2)),
       "page 1 entry 2: sibling out of order"},
      {"order across pages", header + Page(2, -1, Leaf("B", 1)) + Page(-1, 1, Leaf("B", 2)),
       "page 2 entry 1: sibling out of order"},
      {"child past the end", header + Page(-1, -1, Entry(kChildOnly, "A", 40, -1)),
       "page 1 entry 1: child page 40 outside the file"},
      {"child is the header", header + Page(-1, -1, Entry(kChildOnly, "A", 0, -1)),
       "page 1 entry 1: child page 0 outside the file"},
      {"empty child level", header + Page(-1, -1, Entry(kChildOnly, "A", 2, -1)) + Page(-1, -1),
       "page 1 entry 1: child level is empty"},
      {"key over 32 bytes",
       header + Page(-1, -1, Entry(kChildOnly, std::string(30, 'a'), 2, -1)) + Page(-1, -1, Leaf("bcd", 1)),
       "page 2 entry 1: key longer than 32 bytes"},
      {"free chain loop", Page(2, -1) + Page(-1, -1, Leaf("A", 1)) + Page(3, -1) + Page(2, -1),
       "free chain: page 2 reached twice"},
      {"free page in the tree", Page(1, -1) + Page(-1, -1, Leaf("A", 1)),
       "free chain: link to page 1 outside the free pages"},
      {"lost page", header + Page(-1, -1, Leaf("A", 1)) + Page(-1, -1),
       "page 2 is neither in the tree nor on the free chain"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture for each case keeps one damaged file from affecting the next.
    KeyFileFixture f;
    f.dir.WriteFile(kKeyFile, c.file);
    f.Open();
    const std::vector<std::string> problems = CheckKeyTree(f.kf);
    // The test searches the reports instead of comparing the whole list, because one fault can
    // produce several reports and only the named one is required.
    EXPECT_NE(std::find(problems.begin(), problems.end(), c.problem), problems.end())
        << ::testing::PrintToString(problems);
    EXPECT_EQ(f.Bytes(), c.file);  // checking never writes
  }
}

}  // namespace
}  // namespace qeb::itemdb

// KeySearch in both modes, KeyCurrentKey and GiveRecordAtCursor: the exact
// pages a sequence of adds produces, what finds yield, damaged files, and a
// randomized round trip against a plain map.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "itemdb/key_file.h"
#include "itemdb/key_pages.h"
#include "itemdb/key_walk.h"
#include "key_file_fixture.h"
#include "platform/io_error.h"

namespace qeb::itemdb {
namespace {

using testing::Entry;
using testing::Hex;
using testing::KeyFileFixture;
using testing::kKeyFile;
using testing::Leaf;
using testing::Page;

std::string Repeat(char first, int length) {
  return first + std::string(static_cast<std::size_t>(length - 1), 'x');
}

// Four 20-byte keys fill the root to position 96; a 24-byte key then fills
// it to its last byte.
const std::string kA20 = Repeat('A', 20);
const std::string kC20 = Repeat('C', 20);
const std::string kE20 = Repeat('E', 20);
const std::string kG20 = Repeat('G', 20);
const std::string kI24 = Repeat('I', 24);
const std::string kFullRoot = Leaf(kA20, 1) + Leaf(kC20, 2) + Leaf(kE20, 3) + Leaf(kG20, 4) + Leaf(kI24, 5);

struct Add {
  std::string key;
  std::int16_t record;
  std::int16_t result;
};

struct AddCase {
  const char* name;
  std::string initialFile;  // empty: no file yet
  std::vector<Add> adds;
  std::vector<std::string> pages;
};

std::vector<Add> FullRootAdds() {
  return {{kA20, 1, 1}, {kC20, 2, 2}, {kE20, 3, 3}, {kG20, 4, 4}, {kI24, 5, 5}};
}

std::vector<Add> Plus(std::vector<Add> adds, const std::vector<Add>& more) {
  adds.insert(adds.end(), more.begin(), more.end());
  return adds;
}

std::vector<AddCase> AddCases() {
  const std::string header = Page(-1, -1);
  const std::string freePage3 = Page(2, -1, std::string(124, '\xEE'));
  return {
      {"FirstAddFillsTheNewRoot", "", {{"ABX", 5, 5}}, {header, Page(-1, -1, Leaf("ABX", 5))}},
      {"MismatchSplitsTheEntry",
       "",
       {{"ABX", 5, 5}, {"ABY", 6, 6}},
       {header, Page(-1, -1, Entry(kChildOnly, "AB", 2, -1)), Page(-1, -1, Leaf("X", 5) + Leaf("Y", 6))}},
      {"NewKeyBelowTheSplitComesFirst",
       "",
       {{"ABY", 6, 6}, {"ABX", 5, 5}},
       {header, Page(-1, -1, Entry(kChildOnly, "AB", 2, -1)), Page(-1, -1, Leaf("X", 5) + Leaf("Y", 6))}},
      {"LongerKeyOpensALevelBelowARecord",
       "",
       {{"AB", 5, 5}, {"ABX", 6, 6}},
       {header, Page(-1, -1, Entry(kChildAndRecord, "AB", 2, 5)), Page(-1, -1, Leaf("X", 6))}},
      {"ShorterKeyEndsInsideAFragment",
       "",
       {{"ABX", 5, 5}, {"AB", 7, 7}},
       {header, Page(-1, -1, Entry(kChildAndRecord, "AB", 2, 7)), Page(-1, -1, Leaf("X", 5))}},
      {"PresentKeysAreNotAddedAgain",
       "",
       {{"ABX", 5, 5}, {"ABY", 6, 6}, {"AB", 9, -1}, {"ABX", 7, -1}},
       {header, Page(-1, -1, Entry(kChildOnly, "AB", 2, -1)), Page(-1, -1, Leaf("X", 5) + Leaf("Y", 6))}},
      {"BytesOrderUnsigned",
       "",
       {{"a", 1, 1}, {"\x80", 2, 2}, {"Z", 3, 3}, {"\xFF", 4, 4}},
       {header, Page(-1, -1, Leaf("Z", 3) + Leaf("a", 1) + Leaf("\x80", 2) + Leaf("\xFF", 4))}},
      {"EntryEndingAtTheLastByteChainsAnEmptyPage",
       "",
       FullRootAdds(),
       {header, Page(2, -1, kFullRoot), Page(-1, 1)}},
      // The whole full root moves on; no end marker lands past the page.
      {"InsertAtTheFrontOfAFullPage",
       "",
       Plus(FullRootAdds(), {{"0", 9, 9}}),
       {header, Page(3, -1, Leaf("0", 9) + std::string(1, '\0') + kFullRoot.substr(6)), Page(-1, 3),
        Page(2, 1, kFullRoot)}},
      {"InsertInTheMiddleOfAFullPageMovesTheRestOn",
       "",
       Plus(FullRootAdds(), {{"D", 6, 6}}),
       {header,
        Page(3, -1, kFullRoot.substr(0, 48) + Leaf("D", 6) + std::string(1, '\0') + kFullRoot.substr(54)),
        Page(-1, 3), Page(2, 1, kFullRoot.substr(48))}},
      {"AddPastAFullPageGoesOnAlongTheChain",
       "",
       Plus(FullRootAdds(), {{"J", 6, 6}}),
       {header, Page(2, -1, kFullRoot), Page(-1, 1, Leaf("J", 6))}},
      // The parent outgrows the removed entry and the page: it leads a new
      // page chained in behind the root, and its child page comes first.
      {"SplitParentThatNoLongerFitsMovesToANewPage",
       "",
       Plus(FullRootAdds(), {{kI24 + "x", 6, 6}}),
       {header, Page(4, -1, kFullRoot.substr(0, 96) + std::string(1, '\0') + kFullRoot.substr(97)),
        Page(-1, 4), Page(-1, -1, Leaf("x", 6)), Page(2, 1, Entry(kChildAndRecord, kI24, 3, 5))}},
      {"NewEntryLeadsTheMovedTail",
       "",
       Plus(FullRootAdds(), {{Repeat('H', 25), 8, 8}}),
       {header, Page(3, -1, kFullRoot.substr(0, 96) + std::string(1, '\0') + kFullRoot.substr(97)),
        Page(-1, 3), Page(2, 1, Leaf(Repeat('H', 25), 8) + Leaf(kI24, 5))}},
      {"FreePagesAreReusedFirst",
       Page(3, -1) + Page(-1, -1, Leaf("ABX", 5)) + Page(-1, -1) + freePage3,
       {{"ABY", 6, 6}},
       {Page(2, -1), Page(-1, -1, Entry(kChildOnly, "AB", 3, -1)), Page(-1, -1),
        Page(-1, -1, Leaf("X", 5) + Leaf("Y", 6) + std::string(1, '\0') + std::string(113, '\xEE'))}},
  };
}

TEST(KeySearchAddTest, SequencesOfAddsWriteExactlyThesePages) {
  for (const AddCase& c : AddCases()) {
    SCOPED_TRACE(c.name);
    KeyFileFixture f;
    if (!c.initialFile.empty()) f.dir.WriteFile(kKeyFile, c.initialFile);
    f.Open();
    for (const Add& add : c.adds) {
      EXPECT_EQ(f.Add(add.key, add.record), add.result) << add.key;
      // The cursor names the new entry, whichever way its page was split.
      if (add.result != -1) {
        EXPECT_EQ(f.kf.KeyCurrentKey(), add.key);
      }
    }
    const std::string bytes = f.Bytes();
    ASSERT_EQ(bytes.size(), c.pages.size() * kKeyPageSize);
    for (std::size_t n = 0; n < c.pages.size(); ++n)
      EXPECT_EQ(Hex(bytes.substr(n * kKeyPageSize, kKeyPageSize)), Hex(c.pages[n])) << "page " << n;
    EXPECT_EQ(CheckKeyTree(f.kf), std::vector<std::string>{});
    for (const Add& add : c.adds)
      if (add.result != -1) {
        EXPECT_EQ(f.Find(add.key), add.record) << add.key;
      }
  }
}

// A find never writes (another program may be reading the same file); the
// first add appends the root with its entry.
TEST(KeySearchAddTest, FirstAddAppendsTheRootAndAFindWritesNothing) {
  for (KeySearchMode mode : {KeySearchMode::kFind, KeySearchMode::kAdd}) {
    KeyFileFixture f;
    f.Open();
    const std::int16_t record = f.kf.KeySearch(mode, "K", 3).record;
    const std::string root = mode == KeySearchMode::kFind ? "" : Page(-1, -1, Leaf("K", 3));
    EXPECT_EQ(f.Bytes(), Page(-1, -1) + root) << static_cast<int>(mode);
    EXPECT_EQ(record, mode == KeySearchMode::kFind ? -1 : 3);
  }
}

TEST(KeySearchAddTest, KeysOfNoBytesOrOverThirtyTwoAreNeitherFoundNorStored) {
  KeyFileFixture f;
  f.Open();
  f.Add("K", 1);
  const std::string before = f.Bytes();
  for (const std::string& key : {std::string(), std::string(33, 'K')}) {
    EXPECT_EQ(f.Add(key, 4), -1);
    EXPECT_EQ(f.Find(key), -1);
    EXPECT_EQ(f.kf.KeyCurrentKey(), "");
  }
  EXPECT_EQ(f.Bytes(), before);
  EXPECT_EQ(f.Add(std::string(32, 'K'), 5), 5);
  EXPECT_EQ(f.Find(std::string(32, 'K')), 5);
}

TEST(KeySearchAddTest, FailingWriteRaisesIoErrorNamingTheKeyFile) {
  KeyFileFixture f;
  f.Open();
  f.fs.SetFaultHook(
      [](const platform::FileOp& op) { return op.kind == platform::FileOpKind::kWrite ? 101 : 0; });
  try {
    f.Add("K", 1);
    FAIL() << "no I/O error";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.code, 101);
    EXPECT_EQ(e.file, kKeyFile);
  }
}

struct FindCase {
  std::string key;
  std::int16_t record;
  std::string currentKey;  // checked when the find succeeds
};

TEST(KeySearchFindTest, FindsExactAndPrefixHits) {
  KeyFileFixture f;
  f.Open();
  for (const auto& [key, record] : std::vector<std::pair<std::string, std::int16_t>>{
           {"ABX", 5}, {"ABY", 6}, {"C", 7}, {"CDE", 8}, {"Zq", 9}, {"a", 10}})
    ASSERT_EQ(f.Add(key, record), record);
  const FindCase cases[] =
      {
          {"ABX", 5, "ABX"}, {"ABY", 6, "ABY"}, {"C", 7, "C"},
          {"CDE", 8, "CDE"}, {"CD", 8, "CDE"},  // ends inside a fragment that carries a record
          {"Z", 9, "Zq"},    {"AB", -1, "AB"},  // ends exactly on an entry without a record
          {"A", -1, ""},                        // ends inside a fragment without a record
          {"ABXY", -1, ""},  {"CDEF", -1, ""},  {"B", -1, ""},
          {"b", -1, ""},     {"\x80", -1, ""},  {"0", -1, ""},
      };
  for (const FindCase& c : cases) {
    EXPECT_EQ(f.Find(c.key), c.record) << c.key;
    if (!c.currentKey.empty()) {
      EXPECT_EQ(f.kf.KeyCurrentKey(), c.currentKey) << c.key;
    }
  }
}

// What callers tell apart after a search: the key's own entry with or
// without a record, a longer key's entry, nothing; and for an add, whether
// the key was stored or had its own entry already.
TEST(KeySearchOutcomeTest, TellsTheKeysOwnEntryFromALongerKeysAndAnAddFromAKeyPresent) {
  KeyFileFixture f;
  f.Open();
  for (const auto& [key, record] :
       std::vector<std::pair<std::string, std::int16_t>>{{"ABX", 5}, {"ABY", 6}, {"CDE", 8}})
    ASSERT_EQ(f.Add(key, record), record);
  struct Case {
    KeySearchMode mode;
    std::string key;
    KeySearchOutcome outcome;
    std::int16_t record;
  };
  using enum KeySearchMode;
  using enum KeySearchOutcome;
  const Case cases[] = {
      {kFind, "ABX", kFound, 5},
      {kFind, "CD", kPrefixHit, 8},
      {kFind, "AB", kFoundNoRecord, -1},
      {kFind, "A", kNotFound, -1},  // inside a fragment without a record
      {kFind, "ABXY", kNotFound, -1},
      {kFind, "", kNotFound, -1},
      {kAdd, "ABY", kAlreadyPresent, -1},
      {kAdd, "AB", kAlreadyPresent, -1},
      {kAdd, std::string(33, 'A'), kNotFound, -1},
      {kAdd, "ABW", kAdded, 9},
  };
  for (const Case& c : cases) {
    const KeySearchResult result = f.kf.KeySearch(c.mode, c.key, 9);
    EXPECT_EQ(result.outcome, c.outcome) << c.key;
    EXPECT_EQ(result.record, c.record) << c.key;
  }
  EXPECT_EQ(f.Find("ABW"), 9);
  EXPECT_EQ(f.Find("AB"), -1);
}

TEST(KeySearchFindTest, CurrentKeyOfAnEmptyPathIsEmpty) {
  KeyFileFixture f;
  f.Open();
  EXPECT_EQ(f.kf.KeyCurrentKey(), "");
}

TEST(KeySearchFindTest, CursorSurvivesDroppingTheCache) {
  KeyFileFixture f;
  f.Open();
  f.Add("ABX", 5);
  f.Add("ABY", 6);
  ASSERT_EQ(f.Find("ABY"), 6);
  f.DropCache();
  EXPECT_EQ(f.kf.KeyCurrentKey(), "ABY");
}

TEST(GiveRecordAtCursorTest, GivesAChildOnlyEntryFoundExactlyItsRecord) {
  KeyFileFixture f;
  f.Open();
  f.Add("ABX", 5);
  f.Add("ABY", 6);
  ASSERT_EQ(f.Add("AB", 9), -1);  // present without a record
  EXPECT_TRUE(f.kf.GiveRecordAtCursor(9));
  EXPECT_EQ(f.kf.KeyCurrentKey(), "AB");
  EXPECT_EQ(Hex(f.Bytes()), Hex(Page(-1, -1) + Page(-1, -1, Entry(kChildAndRecord, "AB", 2, 9)) +
                                Page(-1, -1, Leaf("X", 5) + Leaf("Y", 6))));
  EXPECT_EQ(f.Find("AB"), 9);
  EXPECT_EQ(f.Find("ABX"), 5);
  EXPECT_EQ(f.Find("ABY"), 6);
  // Now it carries a record: nothing more to give.
  EXPECT_FALSE(f.kf.GiveRecordAtCursor(3));
  EXPECT_EQ(f.Find("AB"), 9);
}

TEST(GiveRecordAtCursorTest, RefusesWhereTheSearchDidNotEndExactlyOnAChildOnlyEntry) {
  KeyFileFixture f;
  f.Open();
  f.Add("ABX", 5);
  f.Add("ABY", 6);
  const std::string before = f.Bytes();
  for (const char* key : {"A", "ABX", "ABXY", "Q"}) {
    f.Find(key);
    EXPECT_FALSE(f.kf.GiveRecordAtCursor(1)) << key;
  }
  f.kf.KeySearch(KeySearchMode::kFind, "");
  EXPECT_FALSE(f.kf.GiveRecordAtCursor(1));
  EXPECT_EQ(f.Bytes(), before);
}

TEST(GiveRecordAtCursorTest, SplitsAFullPage) {
  KeyFileFixture f;
  f.Open();
  const std::string stem = Repeat('I', 22);
  for (const Add& add : {Add{kA20, 1, 1}, Add{kC20, 2, 2}, Add{kE20, 3, 3}, Add{kG20, 4, 4},
                         Add{stem + "1", 5, 5}, Add{stem + "2", 6, 6}})
    ASSERT_EQ(f.Add(add.key, add.record), add.result);
  ASSERT_EQ(f.Find(stem), -1);
  EXPECT_TRUE(f.kf.GiveRecordAtCursor(42));
  EXPECT_EQ(f.kf.KeyCurrentKey(), stem);
  // The bigger entry fills the root to its last byte; an empty page follows.
  const std::string bytes = f.Bytes();
  ASSERT_EQ(bytes.size(), 4u * kKeyPageSize);
  EXPECT_EQ(Hex(bytes.substr(kKeyPageSize, kKeyPageSize)),
            Hex(Page(3, -1, kFullRoot.substr(0, 96) + Entry(kChildAndRecord, stem, 2, 42))));
  EXPECT_EQ(Hex(bytes.substr(3 * kKeyPageSize)), Hex(Page(-1, 1)));
  EXPECT_EQ(f.Find(stem), 42);
  EXPECT_EQ(f.Find(stem + "1"), 5);
  EXPECT_EQ(f.Find(stem + "2"), 6);
  EXPECT_EQ(f.Find(kG20), 4);
  EXPECT_EQ(CheckKeyTree(f.kf), std::vector<std::string>{});
}

// Damaged files: every search ends with a defined result and writes nothing
// it should not; the walk and the check end too.
struct DamageCase {
  const char* name;
  std::string file;
  std::string key;
  std::int16_t found;  // what a find yields
  bool addWrites;      // whether an add of key may change the file
};

TEST(KeySearchDamageTest, DamagedFilesGiveDefinedResults) {
  const std::string header = Page(-1, -1);
  const DamageCase cases[] = {
      {"kind above 3 ends the entries", header + Page(-1, -1, Leaf("A", 1) + "\x07\x01Z\x03"), "Z", -1, true},
      {"fragment length over 32", header + Page(-1, -1, "\x02\x40" + std::string(60, 'Z')), "Z", -1, true},
      {"fragment running past the page",
       header + Page(-1, -1,
                     Leaf(std::string(28, 'a'), 1) + Leaf(std::string(28, 'b'), 2) +
                         Leaf(std::string(28, 'c'), 3) + "\x02\x1e" + std::string(30, 'd')),
       "d", -1, true},
      {"next page past the end", header + Page(40, -1, Leaf("A", 1)), "B", -1, false},
      {"negative next page", header + Page(-9, -1, Leaf("A", 1)), "B", -1, false},
      {"child page past the end", header + Page(-1, -1, Entry(kChildOnly, "A", 77, -1)), "AB", -1, false},
      {"child page is the header", header + Page(-1, -1, Entry(kChildOnly, "A", 0, -1)), "AB", -1, false},
      {"root chained to itself", header + Page(1, 1, Leaf("A", 1)), "B", -1, false},
      {"child chain in a loop",
       header + Page(-1, -1, Entry(kChildOnly, "A", 2, -1)) + Page(3, -1, Leaf("B", 1)) +
           Page(2, 2, Leaf("C", 2)),
       "AD", -1, false},
      {"child names its own parent", header + Page(-1, -1, Entry(kChildOnly, "A", 1, -1)), "AA", -1, false},
      {"header only", header, "A", -1, true},
      {"next page equal to the page count", header + Page(2, -1, Leaf("A", 1)), "B", -1, true},
      {"child page equal to the page count", header + Page(-1, -1, Entry(kChildOnly, "A", 2, -1)), "AB", -1,
       true},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyFileFixture f;
    f.dir.WriteFile(kKeyFile, c.file);
    f.Open();
    const std::string original = f.Bytes();
    EXPECT_EQ(f.Find(c.key), c.found);
    EXPECT_EQ(f.Bytes(), original);  // only an add may grow the file
    f.kf.KeyCurrentKey();
    WalkKeys(f.kf, [](std::string_view, std::int16_t) {});
    const std::vector<std::string> problems = CheckKeyTree(f.kf);
    if (std::string_view(c.name) != "header only") {
      EXPECT_FALSE(problems.empty());
    }
    const std::string before = f.Bytes();
    const std::int16_t added = f.Add(c.key, 12);
    if (!c.addWrites) {
      EXPECT_EQ(added, -1);
      EXPECT_EQ(f.Bytes(), before);
    } else {
      EXPECT_EQ(added, 12);
      EXPECT_EQ(f.Find(c.key), 12);
    }
  }
}

// A model of the find rules on a plain sorted map: a search for key ends at
// the shortest entry whose full key begins with it, which is the longest
// common prefix of the stored keys that begin with key; the find yields
// that entry's record, or -1 when it has none or no stored key begins so.
std::pair<std::int16_t, std::string> ModelFind(const std::map<std::string, std::int16_t>& keys,
                                               const std::string& key) {
  auto first = keys.lower_bound(key);
  if (first == keys.end() || first->first.compare(0, key.size(), key) != 0) return {-1, ""};
  auto last = first;
  for (auto it = first; it != keys.end() && it->first.compare(0, key.size(), key) == 0; ++it) last = it;
  const std::string& a = first->first;
  const std::string& b = last->first;
  std::size_t common = 0;
  while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
  const std::string entryKey = a.substr(0, common);
  const auto stored = keys.find(entryKey);
  if (stored == keys.end()) return {-1, ""};
  return {stored->second, entryKey};
}

std::string RandomKey(std::mt19937& rng) {
  // A small alphabet with bytes of 128 and above gives many shared prefixes.
  static constexpr unsigned char kAlphabet[] = {'A', 'B', 'C', 'a', 0x7F, 0x80, 0xC4, 0xFF};
  std::uniform_int_distribution<int> letter(0, sizeof kAlphabet - 1);
  std::uniform_int_distribution<int> shortLength(1, 6);
  std::uniform_int_distribution<int> anyLength(1, 32);
  const int length = rng() % 4 == 0 ? anyLength(rng) : shortLength(rng);
  std::string key;
  for (int i = 0; i < length; ++i) key += static_cast<char>(kAlphabet[letter(rng)]);
  return key;
}

void ExpectFindsAsModel(KeyFileFixture& f, const std::map<std::string, std::int16_t>& model,
                        const std::vector<std::string>& probes) {
  for (const std::string& probe : probes) {
    const auto [record, entryKey] = ModelFind(model, probe);
    ASSERT_EQ(f.Find(probe), record) << Hex(probe);
    if (record != -1) {
      ASSERT_EQ(f.kf.KeyCurrentKey(), entryKey) << Hex(probe);
    }
  }
}

TEST(KeySearchPropertyTest, RandomKeySetsRoundTrip) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    KeyFileFixture f;
    f.Open();
    std::map<std::string, std::int16_t> model;
    std::int16_t next = 0;
    for (int i = 0; i < 500; ++i) {
      const std::string key = RandomKey(rng);
      const std::int16_t record = next++;
      const std::int16_t result = f.Add(key, record);
      if (model.count(key) != 0) {
        ASSERT_EQ(result, -1);
      } else if (result == -1) {
        // Present as a branch without a record: sign-on gives it one.
        ASSERT_EQ(f.kf.KeyCurrentKey(), key);
        ASSERT_TRUE(f.kf.GiveRecordAtCursor(record));
        model[key] = record;
      } else {
        ASSERT_EQ(result, record);
        ASSERT_EQ(f.kf.KeyCurrentKey(), key);
        model[key] = record;
      }
    }

    std::vector<std::string> probes;
    for (const auto& [key, record] : model)
      for (std::size_t n = 1; n <= key.size(); ++n) probes.push_back(key.substr(0, n));
    for (int i = 0; i < 300; ++i) probes.push_back(RandomKey(rng));
    ExpectFindsAsModel(f, model, probes);

    std::vector<std::pair<std::string, std::int16_t>> walked;
    WalkKeys(f.kf,
             [&walked](std::string_view key, std::int16_t record) { walked.emplace_back(key, record); });
    const std::vector<std::pair<std::string, std::int16_t>> expected(model.begin(), model.end());
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(CheckKeyTree(f.kf), std::vector<std::string>{});

    f.Reopen();
    ExpectFindsAsModel(f, model, probes);
  }
}

}  // namespace
}  // namespace qeb::itemdb

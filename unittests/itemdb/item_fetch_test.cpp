/*
 * Tests for FetchItem, which looks a key up in the item index, opens the item's bank at the stored
 * reference and decodes its codes into lines, with word codes spelled from the data set's word
 * list. It stops at the next line starting with '#', at the line limit, or at the end of the bank.
 * The rig writes a whole data set with the support builder, opens the database, and counts busy
 * ticks. BankKey, which turns a bank file name into a key, is tested at the end.
 */
#include "itemdb/item_fetch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "itemdb/item_db.h"
#include "itemdb/item_db_open.h"
#include "platform/io_error.h"
#include "support/bank_builder.h"
#include "support/scratch_dir.h"

namespace qeb::itemdb {
namespace {

// The word list for every data set that gives none of its own; the word codes in items decode from
// these.
const std::vector<std::string> kWords = {"THE", "SYSTEM", "TEST", "QUESTION"};

struct Fetched {
  std::vector<std::string> lines;
  int count = 0;
};

struct FetchRig {
  support::ScratchDir dir;
  platform::FileSystem fs{dir.path()};
  common::NodePool pool;
  ItemDb db{fs, pool};
  int ticks = 0;

  explicit FetchRig(support::DataSetPlan plan) {
    if (plan.words.empty()) plan.words = kWords;
    support::WriteDataSet(dir.path(), plan);
  }
  // busyTick is set only after OpenItemDb, so the ticks count only what fetches do.
  void Open() {
    OpenItemDb(db);
    db.busyTick = [this] { ++ticks; };
  }
  // Checks that each fetched node has Number and Extra at 0, then frees the list back to the pool
  // so the next fetch reuses its nodes.
  Fetched Fetch(std::string_view key, int maxLines = 0) {
    common::LineList lines = nullptr;
    Fetched out;
    FetchItem(db, key, maxLines, lines, out.count);
    for (const common::LineNode* n = lines; n != nullptr; n = n->Next) {
      EXPECT_EQ(n->Number, 0);
      EXPECT_EQ(n->Extra, 0);
      out.lines.push_back(n->Text);
    }
    common::FreeLineList(pool, lines);
    return out;
  }
};

// Builds a data set with one bank, numbered 1 and stored in items.bnk.
support::DataSetPlan OneBank(std::vector<support::ItemPlan> items, std::string tail = {}) {
  support::DataSetPlan plan;
  plan.banks.push_back(support::BankPlan{1, "items.bnk", std::move(items), std::move(tail)});
  return plan;
}

struct FetchCase {
  const char* name;
  std::string text;  // the item under key "k", followed by "#NEXT\n"
  int maxLines;
  std::vector<std::string> lines;
  int count;
};

TEST(FetchItem, KeepsTheLinesUpToTheNextHashLine) {
  // The count is the line ends read, including the hash line that closes the item. "#T1\nTitle\n"
  // followed by "#NEXT" gives 3. A limit stops reading after that many lines, so a limit of 2
  // gives a count of 2, while 0 and 9 both read to the closing line.
  const std::vector<FetchCase> cases = {
      {"closed by the next item", "#T1\nTitle\n", 0, {"#T1", "Title"}, 3},
      {"limit reached first", "#T1\nTitle\n", 2, {"#T1", "Title"}, 2},
      {"limit of one", "#T1\nTitle\n", 1, {"#T1"}, 1},
      {"limit beyond the item", "#T1\nTitle\n", 9, {"#T1", "Title"}, 3},
      {"empty line after the hash line", "#A\n\nx\n", 0, {"#A", "", "x"}, 4},
      {"a second hash line closes", "#A\nx\n#B\ny\n", 0, {"#A", "x"}, 3},
      {"hash not first keeps going", "#A\n x#\n", 0, {"#A", " x#"}, 3},
      // Hash lines are counted, so an item without its own runs on through the next one's.
      {"first line without hash", "plain\n#B\n", 0, {"plain", "#B"}, 3},
      {"words decode", "#Q\nThe system, the TEST.\n", 0, {"#Q", "The system, the TEST."}, 3},
  };
  for (const FetchCase& c : cases) {
    // Item "next" follows k in the same bank, so its "#NEXT" line is the one that closes k.
    FetchRig rig(OneBank({{"k", c.text}, {"next", "#NEXT\nafter\n"}}));
    rig.Open();
    const Fetched got = rig.Fetch("k", c.maxLines);
    EXPECT_EQ(got.lines, c.lines) << c.name;
    EXPECT_EQ(got.count, c.count) << c.name;
    EXPECT_EQ(rig.ticks, c.count) << c.name << ": one tick per line end";
  }
}

TEST(FetchItem, TheEndOfTheBankClosesTheItemAndDropsAnOpenLine) {
  FetchRig rig(OneBank({{"k", "#Z\nlast\npartial"}}));
  rig.Open();
  const Fetched got = rig.Fetch("k");
  EXPECT_EQ(got.lines, (std::vector<std::string>{"#Z", "last"}));
  // A count of 3: the two lines kept plus the unfinished line that the end of the bank cut off.
  EXPECT_EQ(got.count, 3);
}

TEST(FetchItem, CarriageReturnsLeaveNoTraceButEndTheWordRun) {
  const std::string codes = "#Q\n\x82\x0D\x83\x0Dx\n";
  FetchRig rig(OneBank({{"k", codes, true}}));
  rig.Open();
  // The word codes come out in lower case, and the carriage returns add nothing, not even a space
  // between words.
  EXPECT_EQ(rig.Fetch("k").lines, (std::vector<std::string>{"#Q", "thesystemx"}));
}

TEST(FetchItem, CutsLinesAtEightyCharacters) {
  const std::string longLine(70, 'a');
  FetchRig rig(OneBank({{"k", "#L\n" + longLine + " the system\nshort\n"}}));
  rig.Open();
  const Fetched got = rig.Fetch("k");
  ASSERT_EQ(got.lines.size(), 3u);
  // 70 letters plus " the system" make 81 characters, and the 81st is dropped.
  EXPECT_EQ(got.lines[1], longLine + " the syste");
  EXPECT_EQ(got.lines[2], "short");
}

TEST(FetchItem, ReadsAnItemThatRunsIntoAShortLastBlock) {
  // The item starts in block 0 and ends 3 bytes into a short block 1.
  const std::string filler(120, 'f');
  const std::string item = "#S\nstarts here and ends in the short block\n";
  // A 120-byte filler item with an empty key comes first, so that k starts near the end of block
  // 0.
  FetchRig rig(OneBank({{"", filler}, {"k", item}}));
  rig.Open();
  const Fetched got = rig.Fetch("k");
  EXPECT_EQ(got.lines, (std::vector<std::string>{"#S", "starts here and ends in the short block"}));
  EXPECT_EQ(got.count, 3);
}

TEST(FetchItem, TakesNodesFromThePool) {
  FetchRig rig(OneBank({{"k", "#A\nb\nc\n"}}));
  rig.Open();
  rig.Fetch("k");
  const std::size_t allocated = rig.pool.Allocated();
  rig.Fetch("k");
  // The second fetch allocates nothing because it reuses the nodes the first one freed.
  EXPECT_EQ(rig.pool.Allocated(), allocated);
}

TEST(FetchItem, AMissingKeyReadsNothing) {
  FetchRig rig(OneBank({{"k", "#A\nb\n"}}));
  rig.Open();
  int indexOps = 0;
  rig.fs.SetFaultHook([&](const platform::FileOp& op) {
    if (op.name == kItemIndexName) ++indexOps;
    return 0;
  });
  // "missing" is not indexed, "" is empty, and the third key is 33 bytes long; none of the three
  // leads to any operation on the index file.
  for (std::string_view key : {"missing", "", "toolong-key-of-33-bytes-xxxxxxxxx"}) {
    const Fetched got = rig.Fetch(key);
    EXPECT_TRUE(got.lines.empty()) << key;
    EXPECT_EQ(got.count, 0) << key;
  }
  EXPECT_EQ(indexOps, 0);
}

TEST(FetchItem, DamagedItemRefsYieldNoText) {
  struct Case {
    const char* name;
    support::BuiltItemRef ref;
  };
  const std::vector<Case> cases = {
      {"bank not listed", {9, 0, 1}}, {"block past the bank", {1, 40, 1}}, {"position 0", {1, 0, 0}},
      {"position 200", {1, 0, 200}},  {"negative block", {1, -3, 1}},
  };
  for (const Case& c : cases) {
    FetchRig rig(OneBank({{"k", "#A\nb\n"}}));
    // The index file is replaced by a single damaged reference; each case gives an empty result
    // without throwing, unlike the index faults below.
    rig.dir.WriteFile(kItemIndexName, support::ItemRefBytes(c.ref));
    rig.Open();
    const Fetched got = rig.Fetch("k");
    EXPECT_TRUE(got.lines.empty()) << c.name;
    EXPECT_EQ(got.count, 0) << c.name;
  }
}

TEST(FetchItem, ARecordPastTheIndexIsAnIoErrorNamingTheIndex) {
  support::DataSetPlan plan = OneBank({{"k", "#A\nb\n"}});
  // A key indexed at record 7, which lies past the end of the index file.
  plan.otherKeys.emplace_back("student", 7);
  FetchRig rig(plan);
  rig.Open();
  try {
    rig.Fetch("student");
    FAIL() << "a record past the index must end the program";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.file, kItemIndexName);
  }
}

TEST(FetchItem, AFailedIndexReadIsAnIoError) {
  FetchRig rig(OneBank({{"k", "#A\nb\n"}}));
  rig.Open();
  rig.fs.SetFaultHook([](const platform::FileOp& op) {
    // Only reads of the index fail, so opening the database is not affected.
    return op.name == kItemIndexName && op.kind == platform::FileOpKind::kRead ? platform::kDiskReadError : 0;
  });
  try {
    rig.Fetch("k");
    FAIL() << "a failed index read must end the program";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.code, platform::kDiskReadError);
    EXPECT_EQ(e.file, kItemIndexName);
  }
}

TEST(FetchItem, MovesBetweenBanksAndItems) {
  support::DataSetPlan plan;
  for (int b = 1; b <= 10; ++b) {
    const std::string n = std::to_string(b);
    plan.banks.push_back(support::BankPlan{
        static_cast<std::int16_t>(b),
        "b" + n + ".bnk",
        {{"b" + n, "#b" + n + "\nBank " + n + "\n"}, {"q" + n, "#q" + n + "\nthe question " + n + "\n"}},
        {}});
  }
  FetchRig rig(plan);
  rig.Open();
  // Ten banks, each visited in reverse order twice; more banks are used than can stay open, yet
  // every fetch still finds its text and no more than eight stay open.
  for (int round = 0; round < 2; ++round)
    for (int b = 10; b >= 1; --b) {
      const std::string n = std::to_string(b);
      EXPECT_EQ(rig.Fetch("q" + n).lines, (std::vector<std::string>{"#q" + n, "the question " + n}));
      EXPECT_EQ(rig.Fetch("b" + n, 2).lines, (std::vector<std::string>{"#b" + n, "Bank " + n}));
    }
  EXPECT_LE(rig.db.banks.OpenBanks.size(), 8u);
}

struct BankKeyCase {
  std::string name;
  std::string key;
};

TEST(BankKey, TakesTheNameBetweenHashAndExtension) {
  // The key is "b" plus the lower-cased text after the first '#' (or the whole name) up to the
  // first ".BNK"; without a ".BNK" in that text, only "b" remains, as with "CH312.DAT" and
  // "X.BNK#Y".
  const std::vector<BankKeyCase> cases = {
      {"CH-312.BNK", "bch-312"},
      {"X#CH312.BNK", "bch312"},
      {"CH312.DAT", "b"},
      {"A#B#C.BNK", "bb#c"},
      {".BNK", "b"},
      {"X.BNK#Y", "b"},
      {"SUB\\T1.BNK", "bsub\\t1"},
      {"T1.BNK.BNK", "bt1"},
  };
  for (const BankKeyCase& c : cases) EXPECT_EQ(BankKey(c.name), c.key) << c.name;
}

}  // namespace
}  // namespace qeb::itemdb

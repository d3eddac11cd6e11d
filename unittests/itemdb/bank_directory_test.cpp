/*
 * Tests for the item database's bank handling. LoadBankDirectory reads the list file QEB~MST.FIL
 * into db.banks.BankDirectory as pairs of number and name. OpenBankAt keeps at most eight banks
 * open, the most recently used first, and places the read position at an item reference given as
 * bank, 128-byte block and position. ReadCode then returns one- or two-byte codes from there and
 * crosses into the next block as needed. Faults are injected into the file system by counting
 * operations, and some failures come back as IoError.
 */
#include "itemdb/bank_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "itemdb/item_db.h"
#include "platform/io_error.h"
#include "support/scratch_dir.h"

namespace qeb::itemdb {
namespace {

// An item database over a scratch directory, with busyTick counting ticks so the tests can check
// how often the load reports progress.
struct DirectoryRig {
  support::ScratchDir dir;
  platform::FileSystem fs{dir.path()};
  common::NodePool pool;
  ItemDb db{fs, pool};
  int ticks = 0;
  DirectoryRig() {
    db.busyTick = [this] { ++ticks; };
  }

  // Walks the BankDirectory chain, where each node's Number holds a bank's number and Text holds
  // its name.
  std::vector<std::pair<int, std::string>> Directory() const {
    std::vector<std::pair<int, std::string>> out;
    for (const common::LineNode* n = db.banks.BankDirectory; n != nullptr; n = n->Next)
      out.emplace_back(n->Number, n->Text);
    return out;
  }
  // Lists open bank numbers from front to back; the front is the bank used most recently.
  std::vector<int> OpenOrder() const {
    std::vector<int> out;
    for (const auto& slot : db.banks.OpenBanks) out.push_back(slot->BankNo);
    return out;
  }
};

struct ListCase {
  std::string line;
  int number;
  std::string name;
};

TEST(LoadBankDirectory, ReadsNumbersAndNamesLikeTheOldRuntime) {
  // The number comes before the first '#', and the name after it, upper-cased ("x#y.bnk" keeps its
  // second '#'). Numbers are 16-bit: "$ffff" wraps to -1, while 32768, a trailing space and a bare
  // sign all read as 0.
  const std::vector<ListCase> cases = {
      {"12#ch-312.bnk", 12, "CH-312.BNK"}, {"  7#x#y.bnk", 7, "X#Y.BNK"},
      {"abc#notnum.bnk", 0, "NOTNUM.BNK"}, {"#nonumber.bnk", 0, "NONUMBER.BNK"},
      {"$1F#hex.bnk", 31, "HEX.BNK"},      {"$ffff#allbits.bnk", -1, "ALLBITS.BNK"},
      {"-3#neg.bnk", -3, "NEG.BNK"},       {"+4#plus.bnk", 4, "PLUS.BNK"},
      {"32767#top.bnk", 32767, "TOP.BNK"}, {"-32768#bottom.bnk", -32768, "BOTTOM.BNK"},
      {"32768#over.bnk", 0, "OVER.BNK"},   {"12 #trail.bnk", 0, "TRAIL.BNK"},
      {"-#sign.bnk", 0, "SIGN.BNK"},       {"5#", 5, ""},
  };
  DirectoryRig rig;
  // The first and last lines have no '#' and give no entry; the last line also has no line end.
  std::string list = "a line without the divider\r\n";
  for (const ListCase& c : cases) list += c.line + "\r\n";
  rig.dir.WriteFile("QEB~MST.FIL", list + "no divider at the end");
  LoadBankDirectory(rig.db);

  const auto directory = rig.Directory();
  ASSERT_EQ(directory.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(directory[i].first, cases[i].number) << cases[i].line;
    EXPECT_EQ(directory[i].second, cases[i].name) << cases[i].line;
  }
  // One tick per entry kept: 14 ticks for the 16 lines read.
  EXPECT_EQ(rig.ticks, static_cast<int>(cases.size()));
  EXPECT_EQ(rig.fs.OpenHandleCount(), 0);
}

TEST(LoadBankDirectory, UsesTheLastLineAndOnlyEightyCharacters) {
  DirectoryRig rig;
  const std::string longName(100, 'n');
  // "1#" plus a 100-character name: the line is cut at 80 characters, which leaves 78 of the name,
  // and the last line is read even without a line end.
  rig.dir.WriteFile("QEB~MST.FIL", "1#" + longName + "\r\n2#last.bnk");
  LoadBankDirectory(rig.db);
  const auto directory = rig.Directory();
  ASSERT_EQ(directory.size(), 2u);
  EXPECT_EQ(directory[0].second, std::string(78, 'N'));
  EXPECT_EQ(directory[1].second, "LAST.BNK");
}

TEST(LoadBankDirectory, CreatesAMissingListEmpty) {
  DirectoryRig rig;
  LoadBankDirectory(rig.db);
  EXPECT_EQ(rig.db.banks.BankDirectory, nullptr);
  ASSERT_TRUE(rig.dir.Exists("QEB~MST.FIL"));
  EXPECT_EQ(rig.dir.ReadFile("QEB~MST.FIL"), "");
}

TEST(LoadBankDirectory, AListThatCannotBeOpenedIsAnIoErrorAndStaysAsItWas) {
  DirectoryRig rig;
  rig.dir.WriteFile("QEB~MST.FIL", "1#GEO.BNK\r\n");
  // The first file operation fails: the load throws rather than treating the list as empty, and it
  // does not rewrite the file as an empty one.
  rig.fs.FailOperation(1, platform::kAccessDenied);
  try {
    LoadBankDirectory(rig.db);
    FAIL() << "an unreadable bank list was taken for an empty one";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.code, platform::kAccessDenied);
  }
  EXPECT_EQ(rig.dir.ReadFile("QEB~MST.FIL"), "1#GEO.BNK\r\n");
}

TEST(LoadBankDirectory, ReadingAgainReplacesTheDirectory) {
  DirectoryRig rig;
  rig.dir.WriteFile("QEB~MST.FIL", "1#a.bnk\r\n2#b.bnk\r\n");
  LoadBankDirectory(rig.db);
  // A second load replaces the directory rather than appending to it, giving 2 entries, not 4.
  LoadBankDirectory(rig.db);
  EXPECT_EQ(rig.Directory().size(), 2u);
}

// A bank whose byte at offset i is i % 251, so every read can be checked.
std::string CountingBank(std::size_t size) {
  std::string bytes(size, '\0');
  // Byte i holds i % 251, so offset 256 reads 5, and a read from the wrong block shows up.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

struct BankRig : DirectoryRig {
  explicit BankRig(int banks) {
    std::string list;
    for (int b = 1; b <= banks; ++b) {
      const std::string name = "bank" + std::to_string(b) + ".bnk";
      list += std::to_string(b) + "#" + name + "\r\n";
      // Each bank is 256 bytes of its own number, two 128-byte blocks, so the first code read
      // names the bank.
      dir.WriteFile(name, std::string(256, static_cast<char>(b)));
    }
    dir.WriteFile("QEB~MST.FIL", list);
    LoadBankDirectory(db);
  }
};

TEST(OpenBankAt, KeepsEightBanksMostRecentlyUsedFirst) {
  BankRig rig(9);
  // An ItemRef is {bank, block, position}; position 1 is a block's first byte.
  for (int b = 1; b <= 8; ++b) ASSERT_TRUE(OpenBankAt(rig.db, ItemRef{static_cast<std::int16_t>(b), 0, 1}));
  EXPECT_EQ(rig.OpenOrder(), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(rig.fs.OpenHandleCount(), 8);

  // An open bank moves to the front; nothing is closed or reopened.
  const auto opsBefore = rig.fs.OperationCount();
  ASSERT_TRUE(OpenBankAt(rig.db, ItemRef{5, 1, 3}));
  EXPECT_EQ(rig.OpenOrder(), (std::vector<int>{5, 8, 7, 6, 4, 3, 2, 1}));
  EXPECT_EQ(ReadCode(rig.db).First(), 5);
  EXPECT_EQ(rig.fs.OpenHandleCount(), 8);
  EXPECT_LE(rig.fs.OperationCount() - opsBefore, 3);  // seek (with its size check) and one read

  // The ninth bank pushes out the one used longest ago.
  ASSERT_TRUE(OpenBankAt(rig.db, ItemRef{9, 0, 1}));
  EXPECT_EQ(rig.OpenOrder(), (std::vector<int>{9, 5, 8, 7, 6, 4, 3, 2}));
  EXPECT_EQ(rig.fs.OpenHandleCount(), 8);
  EXPECT_EQ(ReadCode(rig.db).First(), 9);

  // A new bank makes room before it is looked up, so a bank that is not
  // listed still pushes out the one used longest ago.
  EXPECT_FALSE(OpenBankAt(rig.db, ItemRef{77, 0, 1}));
  // Bank 2 is pushed out even though bank 77 then fails, leaving seven banks and seven handles.
  EXPECT_EQ(rig.OpenOrder(), (std::vector<int>{9, 5, 8, 7, 6, 4, 3}));
  EXPECT_EQ(rig.fs.OpenHandleCount(), 7);
}

TEST(OpenBankAt, FailsWithoutTouchingTheOpenBanks) {
  BankRig rig(2);
  rig.dir.WriteFile("QEB~MST.FIL", "1#bank1.bnk\r\n2#bank2.bnk\r\n3#gone.bnk\r\n");
  LoadBankDirectory(rig.db);
  ASSERT_TRUE(OpenBankAt(rig.db, ItemRef{1, 0, 1}));

  struct Case {
    const char* name;
    ItemRef ref;
  };
  // Each failure leaves the open order at {1}: an unlisted bank, a missing file, a position
  // outside 1 to 128, and a negative block.
  const std::vector<Case> cases = {
      {"bank not listed", ItemRef{77, 0, 1}}, {"bank file missing", ItemRef{3, 0, 1}},
      {"position 0", ItemRef{2, 0, 0}},       {"position 129", ItemRef{2, 0, 129}},
      {"negative block", ItemRef{2, -1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(OpenBankAt(rig.db, c.ref)) << c.name;
    EXPECT_EQ(rig.OpenOrder(), std::vector<int>{1}) << c.name;
  }
  // A block behind the end of the bank: the bank is opened, the item is not there.
  EXPECT_FALSE(OpenBankAt(rig.db, ItemRef{2, 2, 1}));
  // Block 300 lies far past a 256-byte bank: bank 2 is opened, giving two handles, but the item is
  // reported missing.
  EXPECT_FALSE(OpenBankAt(rig.db, ItemRef{2, 300, 1}));
  EXPECT_EQ(rig.fs.OpenHandleCount(), 2);
}

TEST(OpenBankAt, AFailedSeekIsAnIoErrorNamingTheBank) {
  BankRig rig(1);
  rig.fs.FailOperation(2, platform::kDiskReadError);  // open, then the seek's size check
  try {
    OpenBankAt(rig.db, ItemRef{1, 1, 1});
    FAIL() << "a failed seek must end the program";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.code, platform::kDiskReadError);
    // The error names the bank by its upper-cased name from the list.
    EXPECT_EQ(e.file, "BANK1.BNK");
  }
}

struct ReadRig : DirectoryRig {
  explicit ReadRig(const std::string& bank) {
    dir.WriteFile("QEB~MST.FIL", "1#read.bnk\r\n");
    dir.WriteFile("read.bnk", bank);
    LoadBankDirectory(db);
  }
  // Opens at ref and reads n codes; a two-byte code is folded high byte first, so 0xEE then 0x05
  // gives 0xEE05.
  std::vector<int> Codes(ItemRef ref, int n) {
    std::vector<int> out;
    EXPECT_TRUE(OpenBankAt(db, ref));
    for (int i = 0; i < n; ++i) {
      const Code c = ReadCode(db);
      out.push_back(c.length == 2 ? c.bytes[0] << 8 | c.bytes[1] : c.bytes[0]);
    }
    return out;
  }
};

TEST(ReadCode, CrossesIntoTheNextBlock) {
  ReadRig rig(CountingBank(384));
  // Position 128 is the last byte of block 0; 128 % 251 follows from block 1.
  EXPECT_EQ(rig.Codes(ItemRef{1, 0, 128}, 3), (std::vector<int>{127, 128, 129}));
  // After crossing, the bank at the front holds block 1.
  EXPECT_EQ(rig.db.banks.OpenBanks.front()->BlockNo, 1);
  // Block 2, position 1 is offset 2*128 + 0 = 256, which reads 256 % 251 = 5.
  EXPECT_EQ(rig.Codes(ItemRef{1, 2, 1}, 1), (std::vector<int>{256 % 251}));
}

TEST(ReadCode, TwoByteCodesStraddleBlocks) {
  std::string bank(256, 'a');
  bank[127] = '\xEE';
  bank[128] = '\x05';
  bank[129] = '\xFE';
  bank[130] = '\x03';
  ReadRig rig(bank);
  // Position 127 is offset 126, an 'a'; 0xEE at offset 127 and 0x05 at offset 128 make one code
  // across the block boundary, and 0xFE 0x03 follows.
  EXPECT_EQ(rig.Codes(ItemRef{1, 0, 127}, 3), (std::vector<int>{'a', 0xEE05, 0xFE03}));
}

TEST(ReadCode, TheEndOfTheBankIsCode26) {
  std::string bank(128, 'a');
  bank[127] = '\xFF';  // its second byte would lie past the end
  ReadRig rig(bank);
  // Once the end is reached, every later read gives 26 again.
  EXPECT_EQ(rig.Codes(ItemRef{1, 0, 127}, 4), (std::vector<int>{'a', 26, 26, 26}));
}

TEST(ReadCode, AShortLastBlockIsReadToItsEnd) {
  std::string bank = CountingBank(128 + 5);
  bank[131] = '\xEE';  // a two-byte code whose second byte is the file's last
  ReadRig rig(bank);
  // The bank has 133 bytes, so block 1 holds only offsets 128 to 132. Reading from offset 126
  // gives 126 to 130, then 0xEE joined with the last byte, 132, then 26.
  EXPECT_EQ(rig.Codes(ItemRef{1, 0, 127}, 7), (std::vector<int>{126, 127, 128, 129, 130, 0xEE00 | 132, 26}));
  // An item that starts inside the short block, and one that starts past its end.
  EXPECT_EQ(rig.Codes(ItemRef{1, 1, 2}, 3), (std::vector<int>{129, 130, 0xEE00 | 132}));
  // Position 6 of block 1 is offset 133, one past the end, so the reads give only 26.
  EXPECT_EQ(rig.Codes(ItemRef{1, 1, 6}, 2), (std::vector<int>{26, 26}));
}

TEST(ReadCode, AFailedBlockReadEndsTheBank) {
  ReadRig rig(CountingBank(256));
  ASSERT_TRUE(OpenBankAt(rig.db, ItemRef{1, 0, 128}));
  EXPECT_EQ(ReadCode(rig.db).First(), 127);
  rig.fs.FailOperation(1, platform::kDiskReadError);
  // A failed block read gives code 26 rather than an IoError, unlike the failed seek above.
  EXPECT_EQ(ReadCode(rig.db).First(), 26);
}

}  // namespace
}  // namespace qeb::itemdb

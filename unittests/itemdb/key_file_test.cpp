// The key file opened, closed and let go, its pages, the page cache, page
// allocation and chaining, entries inside a page, and the cursor's path.
#include <gtest/gtest.h>

#include <string>

#include "itemdb/key_pages.h"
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

// Follows Next from PageCache to the end of the list; tests compare the count before and after a
// call to see whether that call put a page in the cache.
int CacheLength(const KeyFileState& kf) {
  int n = 0;
  for (const CachedPage* p = kf.PageCache; p != nullptr; p = p->Next) ++n;
  return n;
}

// Counts the nodes resting on the pool list; DropCache, ReleaseCachedPage and Close put cached
// pages there, and GetPage takes them back before it makes new ones.
int PagePoolLength(const KeyPools& pools) {
  int n = 0;
  for (const CachedPage* p = pools.PagePool; p != nullptr; p = p->Next) ++n;
  return n;
}

// Builds a page in memory with both links -1 and the given entry area, zero-filled to
// kKeyPageSize, so the entry functions can be tested without a file.
KeyPage PageOf(std::string_view area) {
  KeyPage page;
  const std::string image = Page(-1, -1, area);
  std::copy(image.begin(), image.end(), page.bytes.begin());
  return page;
}

TEST(KeyFileOpenTest, NewFileHoldsOnlyTheHeaderPage) {
  KeyFileFixture f;
  // A missing file is created holding page 0 alone, both links -1 and the rest zeros; comparing in
  // hex makes a failure show the differing bytes.
  f.Open();
  EXPECT_EQ(Hex(f.Bytes()), Hex(Page(-1, -1)));
}

TEST(KeyFileOpenTest, ExistingFileIsOpenedAsItIs) {
  KeyFileFixture f;
  // A header plus root page 1 holding one leaf; the find must work and Open must leave every byte
  // as it was.
  const std::string image = Page(-1, -1) + Page(-1, -1, Leaf("K", 3));
  f.dir.WriteFile(kKeyFile, image);
  f.Open();
  EXPECT_EQ(f.Find("K"), 3);
  EXPECT_EQ(f.Bytes(), image);
}

TEST(KeyFileOpenTest, EmptyExistingFileGetsItsHeaderAndWorks) {
  KeyFileFixture f;
  // A file of zero bytes gets its header page on Open; a find answers -1 without writing, and the
  // first add appends root page 1.
  f.dir.WriteFile(kKeyFile, "");
  f.Open();
  EXPECT_EQ(f.Bytes(), Page(-1, -1));
  EXPECT_EQ(f.Find("K"), -1);
  EXPECT_EQ(f.Add("K", 4), 4);
  EXPECT_EQ(Hex(f.Bytes()), Hex(Page(-1, -1) + Page(-1, -1, Leaf("K", 4))));
}

TEST(KeyFileOpenTest, FailingCreateRaisesIoErrorNamingTheFile) {
  KeyFileFixture f;
  // Every open fails with code 5, so the error must carry that code and the key file's name.
  f.fs.SetFaultHook(
      [](const platform::FileOp& op) { return op.kind == platform::FileOpKind::kOpen ? 5 : 0; });
  try {
    f.Open();
    FAIL() << "no I/O error";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.code, 5);
    EXPECT_EQ(e.file, kKeyFile);
  }
}

TEST(KeyFileOpenTest, AFileThatIsThereButCannotBeOpenedIsReportedNotEmptied) {
  KeyFileFixture f;
  f.Open();
  f.Add("ANN LEE", 0);
  const std::string before = f.Bytes();
  f.kf.Close();
  // The file already holds a key; a failed open must raise rather than treat the file as missing
  // and write a fresh header over it.
  f.fs.FailOperation(1, platform::kTooManyOpenFiles);
  EXPECT_THROW(f.Open(), platform::IoError);
  EXPECT_EQ(f.Bytes(), before);
}

TEST(GetPageTest, PageCountAppendsAnEmptyPageAndOneMoreYieldsNone) {
  KeyFileFixture f;
  f.Open();
  const int cachedBefore = CacheLength(f.pages);
  // The file has one page: number 2 lies past it, so GetPage returns null, writes nothing and
  // caches nothing.
  EXPECT_EQ(GetPage(f.pages, 2), nullptr);
  EXPECT_EQ(f.Bytes(), Page(-1, -1));
  EXPECT_EQ(CacheLength(f.pages), cachedBefore);

  // A page number equal to the page count appends an empty page, here page 1, and caches it at the
  // head of the list.
  CachedPage* appended = GetPage(f.pages, 1);
  ASSERT_NE(appended, nullptr);
  EXPECT_EQ(appended->PageNo, 1);
  EXPECT_EQ(f.Bytes(), Page(-1, -1) + Page(-1, -1));
  EXPECT_EQ(f.pages.PageCache, appended);
}

TEST(GetPageTest, NegativeLinksYieldNone) {
  KeyFileFixture f;
  f.Open();
  // -1 is the link value for no page; any negative number gives null the same way.
  EXPECT_EQ(GetPage(f.pages, -1), nullptr);
  EXPECT_EQ(GetPage(f.pages, -7), nullptr);
}

TEST(GetPageTest, CachedPageIsReturnedWithoutIoAndWithItsChanges) {
  KeyFileFixture f;
  f.dir.WriteFile(kKeyFile, Page(-1, -1) + Page(-1, -1) + Page(-1, -1));
  f.Open();
  CachedPage* two = GetPage(f.pages, 2);
  CachedPage* one = GetPage(f.pages, 1);
  // The cache keeps one copy of each page, so a change made through one pointer is what later
  // GetPage calls return.
  two->Page.At(1) = 9;
  const auto ops = f.fs.OperationCount();
  EXPECT_EQ(GetPage(f.pages, 2), two);
  EXPECT_EQ(GetPage(f.pages, 2)->Page.At(1), 9);
  EXPECT_EQ(f.fs.OperationCount(), ops);
  // The list keeps the order of first access.
  EXPECT_EQ(f.pages.PageCache, one);
  EXPECT_EQ(one->Next, two);
}

TEST(GetPageTest, ReadFailureRaisesIoError) {
  KeyFileFixture f;
  f.dir.WriteFile(kKeyFile, Page(-1, -1) + Page(-1, -1, Leaf("K", 3)));
  f.Open();
  // Every read fails with 154; once the hook is gone the same find succeeds, which needs the
  // failed page to have left the cache.
  f.fs.SetFaultHook(
      [](const platform::FileOp& op) { return op.kind == platform::FileOpKind::kRead ? 154 : 0; });
  EXPECT_THROW(f.Find("K"), platform::IoError);
  // The failed page did not stay in the cache half read.
  f.fs.SetFaultHook(nullptr);
  EXPECT_EQ(f.Find("K"), 3);
}

TEST(AllocatePageTest, TakesTheHeadOfTheFreeChain) {
  KeyFileFixture f;
  std::string image = Page(7, -1);
  // The header's free chain starts at 7 and page 7 links on to 3; the other pages are filled with
  // 0xEE so that reuse shows.
  for (int n = 1; n < 8; ++n) image += Page(n == 7 ? 3 : -1, -1, std::string(124, '\xEE'));
  f.dir.WriteFile(kKeyFile, image);
  f.Open();
  CachedPage* page = AllocatePage(f.pages);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->PageNo, 7);
  EXPECT_EQ(page->Page.NextPage(), -1);
  EXPECT_EQ(page->Page.PrevPage(), -1);
  // Entry positions count from 1, so an end position of 1 means the reused page's area is empty.
  EXPECT_EQ(EndPos(page->Page), 1);
  const std::string bytes = f.Bytes();
  // Only the header is written now: its free chain head moves from 7 to 3.
  EXPECT_EQ(bytes.substr(0, 128), Page(3, -1));
  // The reused page reaches the disk only when it is linked.
  EXPECT_EQ(bytes.substr(7 * 128, 128), image.substr(7 * 128, 128));
}

TEST(AllocatePageTest, AppendsWhenTheFreeChainIsEmptyOrDamaged) {
  // -1 is an empty chain, 0 names the header, 1 the first page after it and 40 lies past the file;
  // each case appends page 2, so the file grows to three pages.
  for (std::int16_t head : {-1, 0, 1, 40}) {
    KeyFileFixture f;
    f.dir.WriteFile(kKeyFile, Page(head, -1) + Page(-1, -1));
    f.Open();
    CachedPage* page = AllocatePage(f.pages);
    ASSERT_NE(page, nullptr) << head;
    EXPECT_EQ(page->PageNo, 2) << head;
    EXPECT_EQ(f.Bytes().size(), 3u * 128) << head;
  }
}

// A damaged free chain may name a page in use; the page the cursor stands
// on (the one being split) must not be emptied and handed out again.
TEST(AllocatePageTest, NeverHandsOutThePageTheCursorStandsOn) {
  KeyFileFixture f;
  // The header's free chain names page 2, whose area holds 0x01 bytes; the path below puts the
  // cursor on page 1 at level 0 and page 2 at level 1.
  f.dir.WriteFile(kKeyFile, Page(2, -1) + Page(-1, -1) + Page(-1, -1, std::string(124, '\x01')));
  f.Open();
  PathSet(f.pages, 1, 1, 0);
  PathSet(f.pages, 2, 1, 1);
  CachedPage* page = AllocatePage(f.pages);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->PageNo, 3) << "appended instead";
  EXPECT_EQ(GetPage(f.pages, 2)->Page.At(1), 1) << "the page in use keeps its entries";
}

TEST(LinkPageTest, WritesOnlyThePagesWhoseLinksChange) {
  KeyFileFixture f;
  // Pages 1 and 2 already point at each other; page 3 stands alone.
  f.dir.WriteFile(kKeyFile, Page(-1, -1) + Page(2, -1) + Page(-1, 1) + Page(-1, -1));
  f.Open();
  for (std::int16_t n = 1; n <= 3; ++n) GetPage(f.pages, n);
  int writes = 0;
  // The hook only counts writes; returning 0 lets each operation go through.
  f.fs.SetFaultHook([&writes](const platform::FileOp& op) {
    writes += op.kind == platform::FileOpKind::kWrite;
    return 0;
  });
  LinkPage(f.pages, 2, 1, -1);  // present neighbours: only page 2 itself
  EXPECT_EQ(writes, 1);

  writes = 0;
  // Page 3 goes between 1 and 2: page 1's next and page 2's prev become 3, and page 3 gets next 2,
  // prev 1.
  LinkPage(f.pages, 3, 1, 2);  // between 1 and 2: all three change
  EXPECT_EQ(writes, 3);
  EXPECT_EQ(Hex(f.Bytes()), Hex(Page(-1, -1) + Page(3, -1) + Page(-1, 3) + Page(2, 1)));

  writes = 0;
  LinkPage(f.pages, 9, 1, 2);  // not cached: nothing
  EXPECT_EQ(writes, 0);
}

// Dropping the cache moves both pages to the pool and empties the index without any file
// operation.
TEST(ReleaseCachedPageTest, ReleasingTheHeadRepeatedlyEmptiesTheCache) {
  KeyFileFixture f;
  f.dir.WriteFile(kKeyFile, Page(-1, -1) + Page(-1, -1) + Page(-1, -1));
  f.Open();
  GetPage(f.pages, 1);
  GetPage(f.pages, 2);
  const auto ops = f.fs.OperationCount();
  f.DropCache();
  EXPECT_EQ(f.fs.OperationCount(), ops);  // dropping never writes
  EXPECT_EQ(f.pages.PageCache, nullptr);
  EXPECT_TRUE(f.pages.CacheIndex.empty());
  EXPECT_EQ(PagePoolLength(f.pools), 2);
  // Pages come from the pool again, read anew.
  EXPECT_NE(GetPage(f.pages, 2), nullptr);
  EXPECT_EQ(PagePoolLength(f.pools), 1);
  // Page storage stays at two, so the refetch reused a pooled node instead of making a new one.
  EXPECT_EQ(f.pools.PageStorage.size(), 2u);
}

TEST(ReleaseCachedPageTest, ReleasingAMiddlePageKeepsTheRestInOrder) {
  KeyFileFixture f;
  f.dir.WriteFile(kKeyFile, Page(-1, -1) + Page(-1, -1) + Page(-1, -1));
  f.Open();
  GetPage(f.pages, 0);
  CachedPage* one = GetPage(f.pages, 1);
  CachedPage* two = GetPage(f.pages, 2);
  // The list is 2, 1, 0 (newest first); removing the middle node must relink 2 to 0 and drop 1
  // from the index.
  ReleaseCachedPage(f.pages, one);
  EXPECT_EQ(f.pages.PageCache, two);
  EXPECT_EQ(two->Next->PageNo, 0);
  EXPECT_EQ(f.pages.CacheIndex.count(1), 0u);
  EXPECT_EQ(CacheLength(f.pages), 2);
}

TEST(KeyFileCloseTest, PutsEveryCachedPageOnThePool) {
  KeyFileFixture f;
  f.dir.WriteFile(kKeyFile, Page(-1, -1) + Page(-1, -1) + Page(-1, -1) + Page(-1, -1) + Page(-1, -1));
  f.Open();
  for (std::int16_t n = 0; n < 5; ++n) GetPage(f.pages, n);
  // Close returns all five cached pages to the pool and leaves the file closed.
  f.kf.Close();
  EXPECT_EQ(f.pages.PageCache, nullptr);
  EXPECT_TRUE(f.pages.CacheIndex.empty());
  EXPECT_EQ(PagePoolLength(f.pools), 5);
  EXPECT_FALSE(f.kf.IsOpen());
}

// A key file closes what it opened when it goes, quietly: one never opened
// or closed already has nothing to close. Going writes nothing.
TEST(KeyFileTest, GoingAwayClosesAnOpenFileQuietlyAndWritesNothing) {
  support::ScratchDir dir;
  platform::FileSystem fs(dir.path());
  { KeyFile never(fs); }
  EXPECT_FALSE(dir.Exists(kKeyFile));
  std::string before;
  {
    KeyFile kf(fs);
    KeyFile other(fs, "OTHER.FIL");
    other.Open();
    other.Close();
    kf.Open();
    ASSERT_TRUE(kf.AddKeyRecord("ANN LEE", 4));
    kf.KeySearch(KeySearchMode::kFind, "ANN");
    // The other file is closed already and only kf holds a handle, so only kf has anything to
    // close when the scope ends.
    EXPECT_EQ(fs.OpenHandleCount(), 1);
    before = dir.ReadFile(kKeyFile);
  }
  EXPECT_EQ(fs.OpenHandleCount(), 0);
  // Destruction closed the handle and wrote no byte; OTHER.FIL still holds just its header page.
  EXPECT_EQ(dir.ReadFile(kKeyFile), before);
  EXPECT_EQ(dir.ReadFile("OTHER.FIL"), Page(-1, -1));
  KeyFile again(fs);
  again.Open();
  EXPECT_EQ(again.KeySearch(KeySearchMode::kFind, "ANN LEE").record, 4);
}

// The main loop drops the cache when a student leaves so that the next one
// reads the pages anew; until then searches answer from the cache.
TEST(KeyFileTest, AfterDropCacheASearchSeesWhatAnotherProgramWrote) {
  KeyFileFixture f;
  f.Open();
  ASSERT_EQ(f.Add("ANN LEE", 1), 1);
  // A second FileSystem on the same directory acts as another program with its own handle and
  // cache.
  platform::FileSystem otherDisk(f.dir.path());
  KeyFile other(otherDisk);
  other.Open();
  ASSERT_TRUE(other.AddKeyRecord("BOB KIM", 2));
  // The add cached the root, so this find answers from the stale copy.
  EXPECT_EQ(f.Find("BOB KIM"), -1) << "the root came from the cache";
  const auto ops = f.fs.OperationCount();
  f.kf.DropCache();
  EXPECT_EQ(f.fs.OperationCount(), ops);
  EXPECT_EQ(f.Find("BOB KIM"), 2);
  EXPECT_EQ(f.Find("ANN LEE"), 1);
}

// Sizes: the leaf "AB" is 1+1+2+2 = 6 bytes at 1, child-only "C" 1+1+1+2 = 5 at 7, "DEF" with
// child and record 1+1+3+2+2 = 9 at 12, so the end is 21, index 4; index 9, past the entries, maps
// to the end too.
TEST(EntryTest, SizesPositionsAndIndexes) {
  const KeyPage page =
      PageOf(Leaf("AB", 1) + Entry(kChildOnly, "C", 5, -1) + Entry(kChildAndRecord, "DEF", 6, 2));
  EXPECT_EQ(EntrySize(page, 1), 6);
  EXPECT_EQ(EntrySize(page, 7), 5);
  EXPECT_EQ(EntrySize(page, 12), 9);
  EXPECT_EQ(EndPos(page), 21);
  EXPECT_EQ(EntryIndexOf(page, 1), 1);
  EXPECT_EQ(EntryIndexOf(page, 12), 3);
  EXPECT_EQ(EntryIndexOf(page, 21), 4);
  EXPECT_EQ(EntryPosOf(page, 3), 12);
  EXPECT_EQ(EntryPosOf(page, 9), 21);

  std::int16_t child = 0;
  std::int16_t record = 0;
  EntryData(page, 12, child, record);
  EXPECT_EQ(child, 6);
  EXPECT_EQ(record, 2);
  // At the end position there is no entry, so both child and record come back -1.
  EntryData(page, 21, child, record);
  EXPECT_EQ(child, -1);
  EXPECT_EQ(record, -1);

  int kind = 0;
  int length = 0;
  std::uint8_t fragment[kMaxKeyLength] = {};
  GetEntry(page, 7, kind, length, fragment, child, record);
  EXPECT_EQ(kind, kChildOnly);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(fragment[0], 'C');
  EXPECT_EQ(child, 5);
  EXPECT_EQ(record, -1);
}

TEST(EntryTest, PositionAtOrPastTheAreaEndIsTheEnd) {
  KeyPage page = PageOf("");
  // The area is 124 bytes, positions 1 to 124; a kind byte at 124 leaves no room for a length, so
  // the entry reads as size 0.
  page.At(124) = kRecordOnly;
  EXPECT_EQ(EntrySize(page, 124), 0);
}

TEST(EntryTest, DamagedEntriesCountAsTheEnd) {
  struct Case {
    const char* name;
    std::string area;
    int entryPos;
  };
  // Kind 7 sits after a 6-byte leaf at 7; length 0x28 is 40; three 32-byte leaves end at 96, so a
  // 34-byte entry from 97 would run to 130.
  const Case cases[] = {
      {"kind above 3", Leaf("A", 1) + "\x07\x01Z\x01\x00", 6},
      {"fragment over 32 bytes", "\x02\x28" + std::string(40, 'x'), 1},
      // 30 + 4 bytes from position 97 would end at 130.
      {"fragment past the page",
       Leaf(std::string(28, 'a'), 1) + Leaf(std::string(28, 'b'), 2) + Leaf(std::string(28, 'c'), 3) +
           "\x02\x1e" + std::string(30, 'd'),
       97},
  };
  for (const Case& c : cases) {
    const KeyPage page = PageOf(c.area);
    EXPECT_EQ(EntrySize(page, c.entryPos), 0) << c.name;
    EXPECT_EQ(EndPos(page), c.entryPos) << c.name;
    int kind = -1;
    int length = -1;
    std::uint8_t fragment[kMaxKeyLength] = {};
    std::int16_t child = 0;
    std::int16_t record = 0;
    GetEntry(page, c.entryPos, kind, length, fragment, child, record);
    EXPECT_EQ(kind, kEndOfEntries) << c.name;
    EXPECT_EQ(length, 0) << c.name;
  }
}

TEST(EntryTest, PutEntryWritesTheFieldsItsKindHasAndNoEndMarker) {
  // Filling the area with 0x55 shows which bytes PutEntry touches.
  KeyPage page = PageOf(std::string(20, '\x55'));
  const std::uint8_t key[] = {'x', 'A', 'B', 'y'};
  int pos = 3;
  // The arguments 2 and 3 pick "AB" out of the four-byte key; the entry takes 1+1+2+2+2 = 8 bytes,
  // so pos goes from 3 to 11 and bytes 1, 2 and 11 stay 0x55.
  PutEntry(page, pos, kChildAndRecord, key, 2, 3, 0x0102, -2);
  EXPECT_EQ(pos, 11);
  const std::string expected = "\x55\x55" + Entry(kChildAndRecord, "AB", 0x0102, -2) + "\x55";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&page.At(1)), expected.size()), expected);
}

TEST(PathTest, PathSetPushesOnlyForANewLevelAndNodesAreRecycled) {
  KeyFileFixture f;
  f.Open();
  // The arguments are page, entry index and level; a second call at level 0 changes that node's
  // index, while level 1 pushes a new node in front.
  PathSet(f.pages, 1, 1, 0);
  PathSet(f.pages, 1, 3, 0);  // same level: moves within it
  PathSet(f.pages, 4, 2, 1);  // one level down
  ASSERT_NE(f.pages.Path, nullptr);
  EXPECT_EQ(f.pages.Path->Level, 1);
  EXPECT_EQ(f.pages.Path->PageNo, 4);
  EXPECT_EQ(f.pages.Path->EntryIndex, 2);
  ASSERT_NE(f.pages.Path->Next, nullptr);
  EXPECT_EQ(f.pages.Path->Next->EntryIndex, 3);
  EXPECT_EQ(f.pages.Path->Next->Next, nullptr);

  ClearPath(f.pages);
  EXPECT_EQ(f.pages.Path, nullptr);
  PathSet(f.pages, 1, 1, 0);
  PathSet(f.pages, 2, 1, 1);
  // After ClearPath the two nodes went to the pool and both came back, so storage stays at two and
  // the pool is empty.
  EXPECT_EQ(f.pools.PathStorage.size(), 2u);
  EXPECT_EQ(f.pools.PathPool, nullptr);
}

}  // namespace
}  // namespace qeb::itemdb

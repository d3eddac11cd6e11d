// Walks the whole key tree depth first, a stored key before the longer keys
// below it, so that keys come out in ascending order. Only pages that the
// file holds are read (a link to the page count appends nothing here), and
// a page is entered at most once, which bounds the walk by the page count.
#include "itemdb/key_walk.h"

#include <array>

#include "itemdb/key_pages.h"

namespace qeb::itemdb {

namespace {

// A level below a 32-byte key cannot hold a key; deeper is damage.
constexpr int kMaxDepth = kMaxKeyLength;

// One walker serves both entry points: WalkKeys sets only visit and CheckKeyTree only problems.
// Run fills pageCount and reached before any walking, and the reached flags left by the tree walk
// are what the free-chain check compares against.
struct TreeWalker {
  KeyFileState& kf;
  const KeyVisitor* visit = nullptr;             // null when only checking
  std::vector<std::string>* problems = nullptr;  // null when only walking
  // Capped in Run at INT16_MAX + 1, so every page number below it fits the 16-bit links.
  std::int32_t pageCount = 0;
  // One flag per page number, set when a chain enters that page; it stops loops and shared pages,
  // and later tells tree pages from free ones.
  std::vector<bool> reached{};

  void Report(std::string text) {
    if (problems != nullptr) problems->push_back(std::move(text));
  }

  static std::string Where(std::int16_t page, int index) {
    return "page " + std::to_string(page) + " entry " + std::to_string(index) + ": ";
  }

  // Page 0 is the header, so tree pages run from 1 to pageCount - 1: with pageCount 5 only pages 1
  // to 4 pass, and -1 or 5 fail.
  bool InFile(std::int16_t n) const { return n > 0 && n < pageCount; }

  // Walks one sibling chain; returns the number of entries it held.
  int WalkChain(std::int16_t first, std::int16_t from, const std::string& prefix, int depth) {
    int entries = 0;
    // Kept over every page of the chain, so sibling order is checked across page boundaries; the
    // start value -1 lets any first byte pass.
    int lastFirstByte = -1;
    std::int16_t prev = -1;
    for (std::int16_t pageNo = first; pageNo != -1;) {
      if (!InFile(pageNo)) {
        // When the chain's very first link is bad, no page of the chain has been read yet, so the
        // parent page (from) is named.
        Report("page " + std::to_string(prev == -1 ? from : prev) + ": link to page " +
               std::to_string(pageNo) + " outside the file");
        break;
      }
      // A page met again, in this chain or anywhere earlier in the tree, ends the chain; this
      // bounds the whole walk by the page count.
      if (reached[static_cast<std::size_t>(pageNo)]) {
        Report("page " + std::to_string(pageNo) + " reached twice");
        break;
      }
      reached[static_cast<std::size_t>(pageNo)] = true;
      CachedPage* page = GetPage(kf, pageNo);
      if (page == nullptr) break;  // cannot happen for a page inside the file
      if (page->Page.PrevPage() != prev) {
        Report("page " + std::to_string(pageNo) + ": PrevPage is " + std::to_string(page->Page.PrevPage()) +
               ", expected " + std::to_string(prev));
      }
      entries += WalkEntries(*page, prefix, depth, lastFirstByte);
      prev = pageNo;
      pageNo = page->Page.NextPage();
    }
    return entries;
  }

  int WalkEntries(const CachedPage& cached, const std::string& prefix, int depth, int& lastFirstByte) {
    const KeyPage& page = cached.Page;
    const std::int16_t pageNo = cached.PageNo;
    int entries = 0;
    int index = 1;
    for (int pos = 1; pos < kEntryAreaEnd; ++index) {
      const int kind = page.At(pos);
      if (kind == kEndOfEntries) break;
      // A size of 0 means the entry cannot be read. The branches name the first cause that
      // applies, and the rest of the page is given up because the next entry's position is
      // unknown.
      if (EntrySize(page, pos) == 0) {
        if (kind > kChildAndRecord) {
          Report(Where(pageNo, index) + "bad entry kind " + std::to_string(kind));
        } else if (page.At(pos + 1) > kMaxKeyLength) {
          Report(Where(pageNo, index) + "fragment length " + std::to_string(page.At(pos + 1)) + " over 32");
        } else {
          Report(Where(pageNo, index) + "entry runs past the end of the page");
        }
        break;
      }
      ++entries;
      int entryKind = 0;
      int length = 0;
      std::array<std::uint8_t, kMaxKeyLength> fragment{};
      std::int16_t child = -1;
      std::int16_t record = -1;
      GetEntry(page, pos, entryKind, length, fragment.data(), child, record);
      if (length == 0) {
        Report(Where(pageNo, index) + "empty fragment");
      } else {
        // Siblings must rise strictly by their first byte, so fragments "ab" then "ac" both start
        // with 'a' and are reported.
        if (fragment[0] <= lastFirstByte) Report(Where(pageNo, index) + "sibling out of order");
        lastFirstByte = fragment[0];
      }
      std::string key = prefix;
      key.append(reinterpret_cast<const char*>(fragment.data()), static_cast<std::size_t>(length));
      if (key.size() > kMaxKeyLength) Report(Where(pageNo, index) + "key longer than 32 bytes");
      // Visiting before descending puts a key ahead of the longer keys below it; ChildOnly entries
      // carry no record and are skipped.
      if (entryKind != kChildOnly && visit != nullptr) (*visit)(key, record);
      if (entryKind != kRecordOnly) WalkChild(pageNo, index, child, key, depth);
      pos += EntrySize(page, pos);
    }
    return entries;
  }

  void WalkChild(std::int16_t pageNo, int index, std::int16_t child, const std::string& key, int depth) {
    if (child == -1) {
      Report(Where(pageNo, index) + "no child page");
      return;
    }
    if (!InFile(child)) {
      Report(Where(pageNo, index) + "child page " + std::to_string(child) + " outside the file");
      return;
    }
    // The root chain is depth 0: from depth 30 the child at depth 31 is still walked, but from
    // depth 31 it is refused.
    if (depth + 1 >= kMaxDepth) {
      Report(Where(pageNo, index) + "levels nested too deep");
      return;
    }
    // A child chain cut off at its first page by a bad or repeated link also counts 0 entries, so
    // that case gets this report as well.
    if (WalkChain(child, pageNo, key, depth + 1) == 0) Report(Where(pageNo, index) + "child level is empty");
  }

  // Runs after the tree walk, so reached is complete; the free chain starts at the header's
  // NextPage.
  void CheckHeaderAndFreeChain() {
    CachedPage* header = GetPage(kf, 0);
    if (header == nullptr) return;
    if (header->Page.PrevPage() != -1) Report("page 0: PrevPage is not -1");
    if (header->Page.At(1) != kEndOfEntries) Report("page 0: holds entries");
    std::vector<bool> free(static_cast<std::size_t>(pageCount), false);
    for (std::int16_t n = header->Page.NextPage(); n != -1;) {
      if (n <= 1 || n >= pageCount) {
        Report("free chain: link to page " + std::to_string(n) + " outside the free pages");
        break;
      }
      if (free[static_cast<std::size_t>(n)]) {
        Report("free chain: page " + std::to_string(n) + " reached twice");
        break;
      }
      // Reported without stopping, so the rest of the free chain is still checked.
      if (reached[static_cast<std::size_t>(n)])
        Report("free chain: page " + std::to_string(n) + " is in the tree");
      free[static_cast<std::size_t>(n)] = true;
      CachedPage* page = GetPage(kf, n);
      if (page == nullptr) break;
      n = page->Page.NextPage();
    }
    for (std::int32_t n = 1; n < pageCount; ++n) {
      if (!reached[static_cast<std::size_t>(n)] && !free[static_cast<std::size_t>(n)])
        Report("page " + std::to_string(n) + " is neither in the tree nor on the free chain");
    }
  }

  void Run() {
    pageCount = kf.File.Size();
    if (pageCount == 0) return;
    if (pageCount > INT16_MAX + 1) pageCount = INT16_MAX + 1;
    reached.assign(static_cast<std::size_t>(pageCount), false);
    // A file of the header alone has no root yet: an empty tree.
    if (pageCount > 1) WalkChain(1, 0, std::string(), 0);
    if (problems != nullptr) CheckHeaderAndFreeChain();
  }
};

}  // namespace

void WalkKeys(KeyFile& kf, const KeyVisitor& visit) {
  TreeWalker walker{.kf = PagesOf(kf), .visit = &visit};
  walker.Run();
}

std::vector<std::string> CheckKeyTree(KeyFile& kf) {
  std::vector<std::string> problems;
  TreeWalker walker{.kf = PagesOf(kf), .problems = &problems};
  walker.Run();
  return problems;
}

}  // namespace qeb::itemdb

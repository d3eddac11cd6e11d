// The key file's pages on disk and in memory: opening and closing, the
// page cache (a list in order of first access, with an index beside it so
// that a lookup never walks the list), the node pools, page allocation and
// chaining, and the cursor's path. Every change to a page is written at
// once, so dropping a cached page never writes.
#include "itemdb/key_file.h"

#include <cstdint>
#include <utility>

#include "itemdb/key_pages.h"
#include "platform/io_error.h"

namespace qeb::itemdb {

namespace {

CachedPage* TakePageNode(KeyPools& pools) {
  if (pools.PagePool != nullptr) {
    CachedPage* node = pools.PagePool;
    pools.PagePool = node->Next;
    node->Next = nullptr;
    return node;
  }
  pools.PageStorage.push_back(std::make_unique<CachedPage>());
  return pools.PageStorage.back().get();
}

void GivePageNode(KeyPools& pools, CachedPage* node) {
  node->Next = pools.PagePool;
  pools.PagePool = node;
}

CachedPage* FindCached(const KeyFileState& kf, std::int16_t n) {
  const auto it = kf.CacheIndex.find(n);
  return it == kf.CacheIndex.end() ? nullptr : it->second;
}

void WritePage(KeyFileState& kf, const CachedPage& page) {
  kf.File.Seek(page.PageNo);
  kf.File.Write(page.Page.bytes.data());
}

void EmptyPage(KeyPage& page) {
  page.SetNextPage(-1);
  page.SetPrevPage(-1);
  page.At(1) = kEndOfEntries;
}

void DropWholeCache(KeyFileState& kf) {
  CachedPage* detached = kf.PageCache;
  kf.PageCache = nullptr;
  kf.CacheIndex.clear();
  ReleaseCachedPage(kf, detached);
}

}  // namespace

KeyFile::KeyFile(platform::FileSystem& files, std::string name, storage::DataDirectory* directory)
    : state_(std::make_unique<KeyFileState>()) {
  state_->File.Assign(files, std::move(name), kKeyPageSize);
  state_->Directory = directory;
}

KeyFile::~KeyFile() {
  (void)state_->File.TryClose();
}

void KeyFile::Open() {
  KeyFileState& kf = *state_;
  DropWholeCache(kf);
  ClearPath(kf);
  kf.CursorOnExactHit = false;
  // Only a missing file is created: one that is there but cannot be opened
  // is reported rather than emptied.
  const int opened = kf.File.TryOpen();
  if (opened == platform::kFileNotFound) {
    kf.File.Create();
    GetPage(kf, 0);
    return;
  }
  if (opened != platform::kIoOk) platform::RaiseIoError(opened, kf.File.Name(), "opening");
  // A file of length 0 (left by a crash or made by hand) is taken as a new
  // key file: it gets its header page, and the root follows on first use.
  if (kf.File.Size() == 0) GetPage(kf, 0);
}

void KeyFile::Close() {
  KeyFileState& kf = *state_;
  DropWholeCache(kf);
  ClearPath(kf);
  kf.CursorOnExactHit = false;
  kf.File.Close();
}

bool KeyFile::IsOpen() const {
  return state_->File.IsOpen();
}

void KeyFile::Follow(storage::DataDirectory* directory) {
  state_->Directory = directory;
}

void KeyFile::DropCache() {
  DropWholeCache(*state_);
}

KeyFileState& PagesOf(KeyFile& kf) {
  return *kf.state_;
}

namespace {

// The page n from the cache or the file; with mayAppend, the page just past
// the end is appended empty, without it there is none.
CachedPage* LoadPage(KeyFileState& kf, std::int16_t n, bool mayAppend) {
  // -1 is "none"; any other negative number is a damaged link.
  if (n < 0) return nullptr;
  if (CachedPage* cached = FindCached(kf, n)) return cached;

  const std::int32_t pages = kf.File.Size();
  if (n > pages || (n == pages && !mayAppend)) return nullptr;
  CachedPage* node = TakePageNode(kf.Pools);
  node->PageNo = n;
  try {
    if (n < pages) {
      kf.File.Seek(n);
      kf.File.Read(node->Page.bytes.data());
    } else {
      // A recycled node still holds an old image; an appended page starts
      // clean so that what reaches the disk does not depend on the cache.
      node->Page = KeyPage{};
      EmptyPage(node->Page);
      WritePage(kf, *node);
    }
  } catch (...) {
    GivePageNode(kf.Pools, node);
    throw;
  }
  node->Next = kf.PageCache;
  kf.PageCache = node;
  kf.CacheIndex[n] = node;
  return node;
}

}  // namespace

CachedPage* GetPage(KeyFileState& kf, std::int16_t n) {
  return LoadPage(kf, n, true);
}

CachedPage* ReadPage(KeyFileState& kf, std::int16_t n) {
  return LoadPage(kf, n, false);
}

void FollowDirectoryChanges(KeyFileState& kf) {
  if (kf.Directory == nullptr) return;
  if (kf.Directory->CacheIsStale(kf.SeenChange)) DropWholeCache(kf);
}

CachedPage* AllocatePage(KeyFileState& kf) {
  CachedPage* header = GetPage(kf, 0);
  const std::int16_t freeHead = header->Page.NextPage();
  // A free chain that names the header, the root, a page past the end or a
  // page the cursor stands on (a page in use, which emptying would destroy)
  // is damage: leave it alone and append instead.
  bool inUse = false;
  for (const PathNode* node = kf.Path; node != nullptr; node = node->Next)
    inUse = inUse || node->PageNo == freeHead;
  CachedPage* reused = freeHead > 1 && !inUse ? GetPage(kf, freeHead) : nullptr;
  if (reused == nullptr) {
    // Page numbers are 16-bit: a file of 32768 pages cannot grow.
    const std::int32_t pages = kf.File.Size();
    if (pages > INT16_MAX) platform::RaiseIoError(platform::kDiskWriteError, kf.File.Name(), "extending");
    return GetPage(kf, static_cast<std::int16_t>(pages));
  }
  header->Page.SetNextPage(reused->Page.NextPage());
  EmptyPage(reused->Page);
  WritePage(kf, *header);
  return reused;
}

void LinkPage(KeyFileState& kf, std::int16_t n, std::int16_t prev, std::int16_t next) {
  CachedPage* page = FindCached(kf, n);
  if (page == nullptr) return;
  if (CachedPage* before = GetPage(kf, prev)) {
    page->Page.SetPrevPage(prev);
    if (before->Page.NextPage() != n) {
      before->Page.SetNextPage(n);
      WritePage(kf, *before);
    }
  } else {
    page->Page.SetPrevPage(-1);
  }
  if (CachedPage* after = GetPage(kf, next)) {
    page->Page.SetNextPage(next);
    if (after->Page.PrevPage() != n) {
      after->Page.SetPrevPage(n);
      WritePage(kf, *after);
    }
  } else {
    page->Page.SetNextPage(-1);
  }
  WritePage(kf, *page);
}

void ReleaseCachedPage(KeyFileState& kf, CachedPage* page) {
  if (page == nullptr) return;
  if (FindCached(kf, page->PageNo) == page) {
    if (kf.PageCache == page) {
      kf.PageCache = page->Next;
    } else {
      CachedPage* before = kf.PageCache;
      while (before->Next != page) before = before->Next;
      before->Next = page->Next;
    }
    kf.CacheIndex.erase(page->PageNo);
    GivePageNode(kf.Pools, page);
    return;
  }
  // A chain detached from the cache: every node of it goes back.
  while (page != nullptr) {
    CachedPage* behind = page->Next;
    GivePageNode(kf.Pools, page);
    page = behind;
  }
}

void PathSet(KeyFileState& kf, std::int16_t pageNo, std::int16_t index, std::int16_t level) {
  if (kf.Path == nullptr || kf.Path->Level != level) {
    KeyPools& pools = kf.Pools;
    PathNode* node = nullptr;
    if (pools.PathPool != nullptr) {
      node = pools.PathPool;
      pools.PathPool = node->Next;
    } else {
      pools.PathStorage.push_back(std::make_unique<PathNode>());
      node = pools.PathStorage.back().get();
    }
    node->Level = kf.Path == nullptr ? 0 : static_cast<std::int16_t>(kf.Path->Level + 1);
    node->Next = kf.Path;
    kf.Path = node;
  }
  kf.Path->PageNo = pageNo;
  kf.Path->EntryIndex = index;
}

void ClearPath(KeyFileState& kf) {
  while (kf.Path != nullptr) {
    PathNode* below = kf.Path->Next;
    kf.Path->Next = kf.Pools.PathPool;
    kf.Pools.PathPool = kf.Path;
    kf.Path = below;
  }
}

}  // namespace qeb::itemdb

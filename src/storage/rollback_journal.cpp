#include "storage/rollback_journal.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/checksum.h"
#include "platform/io_error.h"
#include "platform/letter_case.h"
#include "platform/little_endian.h"

namespace qeb::storage {

namespace {

constexpr std::array<char, 8> kMagic = {'Q', 'E', 'B', '~', 'J', 'N', 'L', '1'};
constexpr std::size_t kHeaderSize = 16;
constexpr std::uint8_t kOldSize = 1;
constexpr std::uint8_t kOldImage = 2;
constexpr std::uint8_t kCommitImage = 3;

void PutUnsigned(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  out.resize(out.size() + static_cast<std::size_t>(bytes));
  platform::WriteUnsigned(out.data() + out.size() - static_cast<std::size_t>(bytes), value, bytes);
}

struct Entry {
  std::uint8_t kind;
  std::string name;
  std::int64_t offset;
  std::vector<std::uint8_t> bytes;
};

// The entries of a live journal up to the first torn one.
std::vector<Entry> ParseEntries(const std::vector<std::uint8_t>& data) {
  std::vector<Entry> entries;
  std::size_t at = kHeaderSize;
  while (at + 2 <= data.size()) {
    const std::size_t start = at;
    const std::uint8_t kind = data[at];
    const std::size_t nameLength = data[at + 1];
    if (kind != kOldSize && kind != kOldImage && kind != kCommitImage) break;
    if (start + 2 + nameLength + 12 > data.size()) break;
    at += 2;
    std::string name(reinterpret_cast<const char*>(&data[at]), nameLength);
    at += nameLength;
    const auto offset = static_cast<std::int64_t>(platform::ReadUnsigned(&data[at], 8));
    const auto length = static_cast<std::size_t>(platform::ReadUnsigned(&data[at + 8], 4));
    at += 12;
    if (at + length + 4 > data.size() || offset < 0) break;
    std::vector<std::uint8_t> bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                                    data.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    if (platform::Fnv1a32(&data[start], at - start) != platform::ReadUnsigned(&data[at], 4)) break;
    at += 4;
    entries.push_back(Entry{kind, std::move(name), offset, std::move(bytes)});
  }
  return entries;
}

int ReadWhole(platform::FileSystem& fs, int handle, std::vector<std::uint8_t>& data) {
  std::int64_t size = 0;
  if (int e = fs.Size(handle, size)) return e;
  data.assign(static_cast<std::size_t>(size), 0);
  std::size_t got = 0;
  if (int e = fs.ReadAt(handle, 0, data.data(), data.size(), got)) return e;
  data.resize(got);
  return 0;
}

bool IsLive(const std::vector<std::uint8_t>& data) {
  return data.size() >= kHeaderSize && std::equal(kMagic.begin(), kMagic.end(), data.begin());
}

// True when the journal's commit write is in its file: the transaction
// committed, and the journal was left over.
bool CommitWriteDone(platform::FileSystem& fs, const std::vector<Entry>& entries) {
  const auto commit = std::find_if(entries.begin(), entries.end(),
                                   [](const Entry& entry) { return entry.kind == kCommitImage; });
  if (commit == entries.end()) return false;
  int handle = -1;
  if (fs.Open(commit->name, platform::OpenMode::kReadOnly, handle) != 0) return false;
  std::vector<std::uint8_t> now(commit->bytes.size());
  std::size_t got = 0;
  const int e = fs.ReadAt(handle, commit->offset, now.data(), now.size(), got);
  fs.Close(handle);
  return e == 0 && got == now.size() && now == commit->bytes;
}

// Writes the entries' old images back and cuts the files to their old sizes;
// each file is made durable before the journal may go.
int ApplyEntries(platform::FileSystem& fs, const std::vector<Entry>& entries) {
  std::map<std::string, std::vector<const Entry*>> byFile;
  for (const Entry& entry : entries) byFile[entry.name].push_back(&entry);
  for (const auto& [name, list] : byFile) {
    int handle = -1;
    const int opened = fs.Open(name, platform::OpenMode::kReadWrite, handle);
    if (opened == platform::kFileNotFound) continue;  // a file that was made in the transaction and is gone
    if (opened != 0) return opened;
    int e = 0;
    // Newest first: a later image may hold bytes an earlier write of the
    // transaction had changed, and the first image of each byte must win.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      const Entry* entry = *it;
      if (entry->kind != kOldImage || e != 0) continue;
      e = fs.Seek(handle, entry->offset);
      if (e == 0) e = fs.Write(handle, entry->bytes.data(), entry->bytes.size());
    }
    for (const Entry* entry : list) {
      if (entry->kind == kOldSize && e == 0) e = fs.Truncate(handle, entry->offset);
    }
    if (e == 0) e = fs.Sync(handle);
    const int closed = fs.Close(handle);
    if (e != 0) return e;
    if (closed != 0) return closed;
  }
  return 0;
}

// Overwrites the magic and forces it out: from here on the journal says
// nothing, whatever its entries hold.
int Invalidate(platform::FileSystem& fs, int handle) {
  const std::array<std::uint8_t, kMagic.size()> zeros{};
  if (int e = fs.Seek(handle, 0)) return e;
  if (int e = fs.Write(handle, zeros.data(), zeros.size())) return e;
  return fs.Sync(handle);
}

}  // namespace

RollbackJournal::RollbackJournal(platform::FileSystem& fs) : fs_(fs) {
  fs_.SetWriteJournal(this);
  attached_ = true;
}

RollbackJournal::~RollbackJournal() {
  Detach();
  if (handle_ >= 0) fs_.Close(handle_);
}

void RollbackJournal::Detach() {
  if (attached_) fs_.SetWriteJournal(nullptr);
  attached_ = false;
}

int RollbackJournal::EnsureFile() {
  if (handle_ >= 0) return 0;
  if (int e = fs_.Open(kJournalName, platform::OpenMode::kCreate, handle_)) return e;
  std::array<std::uint8_t, kHeaderSize> header{};
  std::memcpy(header.data(), kMagic.data(), kMagic.size());
  if (int e = fs_.Write(handle_, header.data(), header.size())) return e;
  end_ = static_cast<std::int64_t>(header.size());
  // The new journal's name must survive a crash as well as its bytes.
  return fs_.SyncDirectory();
}

int RollbackJournal::Append(std::uint8_t kind, const std::string& name, std::int64_t offset,
                            const std::uint8_t* data, std::size_t length) {
  if (int e = EnsureFile()) return e;
  std::vector<std::uint8_t> entry;
  entry.push_back(kind);
  entry.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255)));
  entry.insert(entry.end(), name.begin(), name.begin() + entry[1]);
  PutUnsigned(entry, static_cast<std::uint64_t>(offset), 8);
  PutUnsigned(entry, length, 4);
  entry.insert(entry.end(), data, data + length);
  PutUnsigned(entry, platform::Fnv1a32(entry.data(), entry.size()), 4);
  if (int e = fs_.Seek(handle_, end_)) return e;
  if (int e = fs_.Write(handle_, entry.data(), entry.size())) return e;
  end_ += static_cast<std::int64_t>(entry.size());
  unsynced_ = true;
  return 0;
}

int RollbackJournal::Protect(int handle, std::int64_t offset, std::size_t count) {
  platform::FileSystem::JournalWork own(fs_);
  const std::string name = fs_.NameOf(handle);
  Watched& watched = watched_[platform::UpperLetters(name)];
  if (watched.oldSize < 0) {
    std::int64_t size = 0;
    if (int e = fs_.Size(handle, size)) return e;
    if (int e = Append(kOldSize, name, size, nullptr, 0)) return e;
    watched.oldSize = size;
  }
  // Bytes past the old end need no image: cutting the file restores them.
  const std::int64_t end = std::min(offset + static_cast<std::int64_t>(count), watched.oldSize);
  const auto saved = watched.saved.find(offset);
  const bool covered =
      saved != watched.saved.end() && offset + static_cast<std::int64_t>(saved->second) >= end;
  if (offset < end && !covered) {
    std::vector<std::uint8_t> old(static_cast<std::size_t>(end - offset));
    std::size_t got = 0;
    if (int e = fs_.ReadAt(handle, offset, old.data(), old.size(), got)) return e;
    old.resize(got);
    if (int e = Append(kOldImage, name, offset, old.data(), old.size())) return e;
    watched.saved[offset] = old.size();
  }
  return 0;
}

int RollbackJournal::SetCommitWrite(int handle, std::int64_t offset, const std::uint8_t* bytes,
                                    std::size_t count) {
  platform::FileSystem::JournalWork own(fs_);
  if (int e = Protect(handle, offset, count)) return e;
  std::vector<std::uint8_t> now(count);
  std::size_t got = 0;
  if (int e = fs_.ReadAt(handle, offset, now.data(), now.size(), got)) return e;
  // Bytes that are there already would look committed before anything was
  // written: such a transaction commits by invalidating its journal.
  if (got == count && std::equal(now.begin(), now.end(), bytes)) return 0;
  if (int e = Append(kCommitImage, fs_.NameOf(handle), offset, bytes, count)) return e;
  commitWrite_ = true;
  commitFile_ = platform::UpperLetters(fs_.NameOf(handle));
  commitOffset_ = offset;
  commitCount_ = count;
  return 0;
}

int RollbackJournal::SyncJournal() {
  if (!unsynced_) return 0;
  if (int e = fs_.Sync(handle_)) return e;
  unsynced_ = false;
  return 0;
}

int RollbackJournal::SyncWrittenFiles() {
  for (int handle : dirty_) {
    if (int e = fs_.Sync(handle)) return e;
  }
  dirty_.clear();
  return 0;
}

int RollbackJournal::BeforeWrite(int handle, std::int64_t offset, std::size_t count) {
  // The commit write's bytes may reach the file only as the commit write:
  // found there earlier, they would pass for a commit before the rest of
  // the transaction is on the disk.
  const bool overlapsCommit = commitWrite_ && platform::UpperLetters(fs_.NameOf(handle)) == commitFile_ &&
                              offset < commitOffset_ + static_cast<std::int64_t>(commitCount_) &&
                              commitOffset_ < offset + static_cast<std::int64_t>(count);
  if (overlapsCommit && !committing_) return platform::kDiskWriteError;
  if (int e = Protect(handle, offset, count)) return e;
  // One sync for every image announced or appended so far.
  if (int e = SyncJournal()) return e;
  dirty_.insert(handle);
  return 0;
}

int RollbackJournal::BeforeCommitWrite() {
  platform::FileSystem::JournalWork own(fs_);
  if (int e = SyncJournal()) return e;
  if (int e = SyncWrittenFiles()) return e;
  committing_ = true;
  return 0;
}

int RollbackJournal::BeforeClose(int handle) {
  if (dirty_.erase(handle) == 0) return 0;
  return fs_.Sync(handle);
}

int RollbackJournal::Commit() {
  platform::FileSystem::JournalWork own(fs_);
  if (int e = SyncWrittenFiles()) return e;
  Detach();
  if (handle_ < 0) return 0;  // nothing was written
  // The commit write on the disk committed: the journal is only removed.
  if (!commitWrite_) {
    if (int e = Invalidate(fs_, handle_)) return e;
  }
  const int closed = fs_.Close(handle_);
  handle_ = -1;
  if (closed != 0) return closed;
  // An invalid journal left by a failed remove does no harm: the next
  // opener removes it.
  (void)fs_.Remove(kJournalName);
  return 0;
}

bool LiveJournalLeft(platform::FileSystem& fs) {
  int handle = -1;
  if (fs.Open(kJournalName, platform::OpenMode::kReadOnly, handle) != 0) return false;
  std::vector<std::uint8_t> data;
  const int e = ReadWhole(fs, handle, data);
  fs.Close(handle);
  return e == 0 && IsLive(data) && !CommitWriteDone(fs, ParseEntries(data));
}

int RollBackLeftJournal(platform::FileSystem& fs, bool& rolledBack) {
  rolledBack = false;
  int handle = -1;
  const int opened = fs.Open(kJournalName, platform::OpenMode::kReadWrite, handle);
  if (opened == platform::kFileNotFound) return 0;
  if (opened != 0) return opened;
  std::vector<std::uint8_t> data;
  int e = ReadWhole(fs, handle, data);
  if (e == 0 && IsLive(data)) {
    const std::vector<Entry> entries = ParseEntries(data);
    if (!CommitWriteDone(fs, entries)) {
      e = ApplyEntries(fs, entries);
      if (e == 0) e = Invalidate(fs, handle);
      rolledBack = e == 0;
    }
  }
  const int closed = fs.Close(handle);
  if (e != 0) return e;
  if (closed != 0) return closed;
  return fs.Remove(kJournalName);
}

}  // namespace qeb::storage

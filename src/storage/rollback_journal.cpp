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

constexpr std::array<char, 8> kMagic = {'Q', 'E', 'B', '~', 'J', 'N', 'L', '2'};
// The first form: no salt, the file removed after each commit.
constexpr std::array<char, 8> kFirstMagic = {'Q', 'E', 'B', '~', 'J', 'N', 'L', '1'};
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kSaltOffset = 8;
// A power cut leaves each sector of a write old or new, never a mix.
constexpr std::size_t kSectorSize = 512;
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

enum class Form { kNotLive, kFirst, kSalted };

Form FormOf(const std::vector<std::uint8_t>& data) {
  if (data.size() < kHeaderSize) return Form::kNotLive;
  if (std::equal(kMagic.begin(), kMagic.end(), data.begin())) return Form::kSalted;
  if (std::equal(kFirstMagic.begin(), kFirstMagic.end(), data.begin())) return Form::kFirst;
  return Form::kNotLive;
}

// Where an entry's check starts: the salt of its journal, if it has one.
std::uint32_t CheckStart(std::uint32_t salt, bool salted) {
  if (!salted) return platform::kFnv1a32Start;
  std::array<std::uint8_t, 4> bytes{};
  platform::WriteUnsigned(bytes.data(), salt, 4);
  return platform::Fnv1a32(bytes.data(), bytes.size());
}

// The entries of a live journal up to the first torn one (or the first of
// an earlier transaction).
std::vector<Entry> ParseEntries(const std::vector<std::uint8_t>& data) {
  if (FormOf(data) == Form::kNotLive) return {};
  const bool salted = FormOf(data) == Form::kSalted;
  const std::uint32_t checkFrom =
      CheckStart(static_cast<std::uint32_t>(platform::ReadUnsigned(&data[kSaltOffset], 4)), salted);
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
    if (platform::Fnv1a32(&data[start], at - start, checkFrom) != platform::ReadUnsigned(&data[at], 4)) break;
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
  return FormOf(data) != Form::kNotLive;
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

// Overwrites the magic: from here on the journal says nothing, whatever
// its entries hold. The salt stays, for the next transaction to pass.
int OverwriteMagic(platform::FileSystem& fs, int handle) {
  const std::array<std::uint8_t, kMagic.size()> zeros{};
  if (int e = fs.Seek(handle, 0)) return e;
  return fs.Write(handle, zeros.data(), zeros.size());
}

// The same, forced out.
int Invalidate(platform::FileSystem& fs, int handle) {
  if (int e = OverwriteMagic(fs, handle)) return e;
  return fs.Sync(handle);
}

JournalState StateOf(platform::FileSystem& fs, const std::vector<std::uint8_t>& data) {
  if (!IsLive(data)) return JournalState::kIdle;
  return CommitWriteDone(fs, ParseEntries(data)) ? JournalState::kCommitted : JournalState::kLive;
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
  const int opened = fs_.Open(kJournalName, platform::OpenMode::kReadWrite, handle_);
  if (opened == platform::kFileNotFound) {
    if (int e = fs_.Open(kJournalName, platform::OpenMode::kCreate, handle_)) return e;
    // The journal's name must survive a crash as well as its bytes; made
    // once, it serves every later transaction.
    if (int e = fs_.SyncDirectory()) return e;
  } else if (opened != 0) {
    return opened;
  }
  std::array<std::uint8_t, kHeaderSize> last{};
  std::size_t got = 0;
  if (int e = fs_.ReadAt(handle_, 0, last.data(), last.size(), got)) return e;
  const std::uint32_t lastSalt =
      got == last.size() ? static_cast<std::uint32_t>(platform::ReadUnsigned(&last[kSaltOffset], 4)) : 0;
  salt_ = lastSalt + 1;
  return 0;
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
  PutUnsigned(entry, platform::Fnv1a32(entry.data(), entry.size(), CheckStart(salt_, true)), 4);
  unsynced_ = true;
  if (kind == kCommitImage) {
    commitEntry_ = std::move(entry);
    return 0;
  }
  if (!onDisk_) {
    waiting_.insert(waiting_.end(), entry.begin(), entry.end());
    return 0;
  }
  if (int e = fs_.Seek(handle_, end_)) return e;
  if (int e = fs_.Write(handle_, entry.data(), entry.size())) return e;
  end_ += static_cast<std::int64_t>(entry.size());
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
  // Its entry must go out with the header, in the journal's first sector.
  const std::string name = fs_.NameOf(handle);
  const std::size_t entrySize = 2 + std::min<std::size_t>(name.size(), 255) + 12 + count + 4;
  if (onDisk_ || kHeaderSize + entrySize > kSectorSize) return 0;
  std::vector<std::uint8_t> now(count);
  std::size_t got = 0;
  if (int e = fs_.ReadAt(handle, offset, now.data(), now.size(), got)) return e;
  // Bytes that are there already would look committed before anything was
  // written: such a transaction commits by invalidating its journal.
  if (got == count && std::equal(now.begin(), now.end(), bytes)) return 0;
  if (int e = Append(kCommitImage, name, offset, bytes, count)) return e;
  commitWrite_ = true;
  commitFile_ = platform::UpperLetters(name);
  commitOffset_ = offset;
  commitCount_ = count;
  return 0;
}

int RollbackJournal::SyncJournal() {
  if (!unsynced_) return 0;
  if (!onDisk_) {
    // The header, the commit write's entry and every image announced so
    // far, over whatever an earlier transaction left, in one write.
    std::vector<std::uint8_t> first(kHeaderSize, 0);
    std::memcpy(first.data(), kMagic.data(), kMagic.size());
    platform::WriteUnsigned(&first[kSaltOffset], salt_, 4);
    first.insert(first.end(), commitEntry_.begin(), commitEntry_.end());
    first.insert(first.end(), waiting_.begin(), waiting_.end());
    if (int e = fs_.Seek(handle_, 0)) return e;
    if (int e = fs_.Write(handle_, first.data(), first.size())) return e;
    end_ = static_cast<std::int64_t>(first.size());
    waiting_.clear();
    onDisk_ = true;
  }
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
  if (handle_ < 0) return 0;
  int e = 0;
  if (onDisk_) {
    // The commit write on the disk committed: the header needs no sync,
    // since a journal found live with its commit write done is a committed
    // one. Without a commit write the invalidation is the commit.
    e = commitWrite_ ? OverwriteMagic(fs_, handle_) : Invalidate(fs_, handle_);
  }
  const int closed = fs_.Close(handle_);
  handle_ = -1;
  return e != 0 ? e : closed;
}

JournalState InspectJournal(platform::FileSystem& fs) {
  int handle = -1;
  const int opened = fs.Open(kJournalName, platform::OpenMode::kReadOnly, handle);
  if (opened == platform::kFileNotFound) return JournalState::kNone;
  // One that cannot be read is left to the roll-back, which says why.
  if (opened != 0) return JournalState::kLive;
  std::vector<std::uint8_t> data;
  const int e = ReadWhole(fs, handle, data);
  fs.Close(handle);
  if (e != 0) return JournalState::kLive;
  return StateOf(fs, data);
}

bool LiveJournalLeft(platform::FileSystem& fs) {
  return InspectJournal(fs) == JournalState::kLive;
}

int RollBackLeftJournal(platform::FileSystem& fs, bool& rolledBack) {
  rolledBack = false;
  int handle = -1;
  const int opened = fs.Open(kJournalName, platform::OpenMode::kReadWrite, handle);
  if (opened == platform::kFileNotFound) return 0;
  if (opened != 0) return opened;
  std::vector<std::uint8_t> data;
  int e = ReadWhole(fs, handle, data);
  if (e == 0) {
    switch (StateOf(fs, data)) {
      case JournalState::kLive:
        e = ApplyEntries(fs, ParseEntries(data));
        if (e == 0) e = Invalidate(fs, handle);
        rolledBack = e == 0;
        break;
      case JournalState::kCommitted:
        // Needs no sync, as at the commit: lost, the journal is still found
        // committed.
        e = OverwriteMagic(fs, handle);
        break;
      default: break;
    }
  }
  const int closed = fs.Close(handle);
  return e != 0 ? e : closed;
}

int SettleJournal(platform::FileSystem& fs) {
  int handle = -1;
  const int opened = fs.Open(kJournalName, platform::OpenMode::kReadWrite, handle);
  if (opened == platform::kFileNotFound) return 0;
  if (opened != 0) return opened;
  const int e = fs.Sync(handle);
  const int closed = fs.Close(handle);
  return e != 0 ? e : closed;
}

}  // namespace qeb::storage

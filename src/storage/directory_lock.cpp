#include "storage/directory_lock.h"

#include <array>
#include <ctime>
#include <stdexcept>

#include "platform/io_error.h"
#include "platform/little_endian.h"
#include "storage/rename_manifest.h"
#include "storage/rollback_journal.h"

namespace qeb::storage {

namespace {

constexpr int kPollMs = 20;

void SleepMilliseconds(int ms) {
  timespec pause{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&pause, &pause) != 0) {
  }
}

}  // namespace

DirectoryLock::DirectoryLock(platform::FileSystem& fs) : fs_(fs) {}

DirectoryLock::~DirectoryLock() {
  if (handle_ >= 0) fs_.Close(handle_);
}

bool DirectoryLock::EnsureOpen() {
  if (handle_ >= 0) return true;
  int e = fs_.Open(kLockFileName,
                   fs_.WriteProtected() ? platform::OpenMode::kReadOnly : platform::OpenMode::kReadWrite,
                   handle_);
  readOnly_ = fs_.WriteProtected();
  // A directory no program has used yet: a reader has nothing to wait for.
  if (e == platform::kFileNotFound && readOnly_) return false;
  const char* operation = "opening";
  if (e == platform::kFileNotFound) {
    e = fs_.Open(kLockFileName, platform::OpenMode::kCreate, handle_);
    operation = "creating";
  }
  if (e != 0) platform::RaiseIoError(e, kLockFileName, operation);
  return true;
}

int DirectoryLock::TryLock(platform::LockMode mode, std::int64_t byte) {
  return fs_.Lock(handle_, mode, byte, 1);
}

void DirectoryLock::WaitFor(platform::LockMode mode, std::int64_t byte) {
  int waited = 0;
  bool told = false;
  for (;;) {
    const int e = TryLock(mode, byte);
    if (e == 0) break;
    if (e != platform::kLockViolation) platform::RaiseIoError(e, kLockFileName, "locking");
    if (!told && waited >= patienceMs_) {
      told = true;
      if (notice_) notice_(true);
    }
    SleepMilliseconds(kPollMs);
    waited += kPollMs;
  }
  if (told && notice_) notice_(false);
  if (byte == kTransactionLockByte) held_ = mode;
}

void DirectoryLock::RecoverIfNeeded() {
  // Every writer advances the change count before it makes a journal, and
  // a course replacement advances it when it is done: while the count
  // stands where it stood at the last look, there is nothing new to find,
  // and the directory is not searched on every key search.
  const std::uint32_t count = ChangeCount();
  if (checkedAtCount_ && *checkedAtCount_ == count) return;
  std::string path;
  // The journal file stays between transactions; only a live one is work.
  const JournalState journalState = InspectJournal(fs_);
  const bool journal = journalState == JournalState::kLive || journalState == JournalState::kCommitted;
  const bool committed = fs_.Resolve(kManifestName, true, path) == 0;
  const bool manifest = committed || fs_.Resolve(kManifestDraftName, true, path) == 0;
  if (!journal && !manifest) {
    checkedAtCount_ = count;
    return;
  }
  if (readOnly_) {
    journalUnrolled_ = journalState == JournalState::kLive || committed;
    return;
  }
  // Rolling back writes: the shared lock is let go first, so that two
  // readers that both found the journal cannot wait for each other.
  const platform::LockMode wanted = held_;
  if (held_ != platform::LockMode::kExclusive) {
    if (int e = TryLock(platform::LockMode::kUnlock, kTransactionLockByte))
      platform::RaiseIoError(e, kLockFileName, "unlocking");
    WaitFor(platform::LockMode::kExclusive, kTransactionLockByte);
  }
  // A journal is older than any course replacement (the compiler rolls
  // journals back before it replaces anything), so it goes first.
  bool rolledBack = false;
  if (int e = RollBackLeftJournal(fs_, rolledBack)) platform::RaiseIoError(e, kJournalName, "rolling back");
  bool finished = false;
  if (int e = FinishLeftRenames(fs_, finished)) platform::RaiseIoError(e, kManifestName, "finishing");
  if (rolledBack || finished) AdvanceChangeCount();
  checkedAtCount_ = ChangeCount();
  if (wanted == platform::LockMode::kShared) {
    if (int e = TryLock(platform::LockMode::kShared, kTransactionLockByte))
      platform::RaiseIoError(e, kLockFileName, "locking");
    held_ = platform::LockMode::kShared;
  }
}

void DirectoryLock::Acquire(platform::LockMode mode) {
  if (depth_ > 0) {
    if (mode == platform::LockMode::kExclusive && held_ != platform::LockMode::kExclusive)
      throw std::logic_error("a write transaction begun inside a read of the data directory");
    ++depth_;
    return;
  }
  if (!EnsureOpen()) {
    ++depth_;  // nothing to lock: every hold is granted
    return;
  }
  if (readOnly_) mode = platform::LockMode::kShared;
  WaitFor(mode, kTransactionLockByte);
  ++depth_;
  try {
    RecoverIfNeeded();
  } catch (...) {
    Release();
    throw;
  }
}

void DirectoryLock::Release() {
  if (depth_ == 0) return;
  if (--depth_ > 0) return;
  if (handle_ >= 0 && held_ != platform::LockMode::kUnlock) {
    // A failed unlock cannot be mended here; closing the file drops it.
    (void)TryLock(platform::LockMode::kUnlock, kTransactionLockByte);
  }
  held_ = platform::LockMode::kUnlock;
}

std::uint32_t DirectoryLock::ChangeCount() {
  if (!EnsureOpen()) return 0;
  std::array<std::uint8_t, 4> bytes{};
  std::size_t got = 0;
  if (int e = fs_.ReadAt(handle_, kChangeCountOffset, bytes.data(), bytes.size(), got))
    platform::RaiseIoError(e, kLockFileName, "reading");
  if (got < bytes.size()) return 0;
  return static_cast<std::uint32_t>(platform::ReadUnsigned(bytes.data(), 4));
}

std::uint32_t DirectoryLock::AdvanceChangeCount() {
  if (!EnsureOpen()) return 0;
  if (readOnly_) return ChangeCount();
  const std::uint32_t next = ChangeCount() + 1;
  std::array<std::uint8_t, 4> bytes{};
  platform::WriteUnsigned(bytes.data(), next, 4);
  if (int e = fs_.Seek(handle_, kChangeCountOffset)) platform::RaiseIoError(e, kLockFileName, "seeking in");
  if (int e = fs_.Write(handle_, bytes.data(), bytes.size()))
    platform::RaiseIoError(e, kLockFileName, "writing");
  return next;
}

void DirectoryLock::DeclarePresence() {
  if (!EnsureOpen()) return;
  WaitFor(platform::LockMode::kShared, kPresenceLockByte);
  // Only a name for whoever asks: a failure changes nothing.
  (void)fs_.ProcessLock(handle_, platform::LockMode::kShared, kNameLockByte, 1);
}

long DirectoryLock::PresentProcess() {
  long pid = 0;
  if (!EnsureOpen() || fs_.ProcessLockHolder(handle_, kNameLockByte, 1, pid) != 0) return 0;
  return pid;
}

bool DirectoryLock::OthersPresent() {
  if (!EnsureOpen() || readOnly_) return false;
  const int e = TryLock(platform::LockMode::kExclusive, kPresenceLockByte);
  if (e == platform::kLockViolation) return true;
  if (e != 0) platform::RaiseIoError(e, kLockFileName, "locking");
  (void)TryLock(platform::LockMode::kUnlock, kPresenceLockByte);
  return false;
}

bool DirectoryLock::ClaimSoleUse() {
  if (!EnsureOpen() || readOnly_) return false;
  const int e = TryLock(platform::LockMode::kExclusive, kPresenceLockByte);
  if (e == platform::kLockViolation) return false;
  if (e != 0) platform::RaiseIoError(e, kLockFileName, "locking");
  return true;
}

}  // namespace qeb::storage

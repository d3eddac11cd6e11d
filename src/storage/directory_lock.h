// The lock of a data directory that many programs use at once. It lives in
// the extra file "QEB~LCK.DAT" of the directory (made when missing):
//   bytes 0-3: the change count, a little-endian counter that every write
//              transaction advances under the exclusive lock, so that a
//              reader knows when pages it cached may be stale;
//   byte 100:  the transaction lock: shared while a program reads, exclusive
//              while one writes;
//   byte 101:  the presence lock: shared by every program for its whole run,
//              so that the course compiler can tell that the directory is
//              in use;
//   byte 102:  the name lock: beside the presence lock, a lock of the
//              program's process (not of its open file), so that the system
//              can tell the compiler which process uses the directory.
// Before any lock is granted, a course replacement that was committed but
// not finished is finished, and a rollback journal left by a program that
// died in a transaction is rolled back (both under the exclusive lock).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/file_system.h"

namespace qeb::storage {

inline constexpr const char* kLockFileName = "QEB~LCK.DAT";
inline constexpr std::int64_t kChangeCountOffset = 0;
inline constexpr std::int64_t kTransactionLockByte = 100;
inline constexpr std::int64_t kPresenceLockByte = 101;
inline constexpr std::int64_t kNameLockByte = 102;

class DirectoryLock {
 public:
  // The lock of the data directory that is fs's current directory now.
  explicit DirectoryLock(platform::FileSystem& fs);
  ~DirectoryLock();  // drops every lock
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Told true when a lock has been waited for longer than the patience, and
  // false when it came after all.
  void SetWaitNotice(std::function<void(bool waiting)> notice) { notice_ = std::move(notice); }
  void SetPatienceMilliseconds(int ms) { patienceMs_ = ms; }

  // Takes the transaction lock in mode, waiting while another program holds
  // it; holds nest, and a hold inside an exclusive one is already granted.
  // A failure other than waiting raises the I/O error report.
  void Acquire(platform::LockMode mode);
  void Release();
  platform::LockMode Held() const { return held_; }

  // The change count as it stands (0 for a new directory).
  std::uint32_t ChangeCount();
  // Advances the change count and returns it; only under the exclusive lock.
  std::uint32_t AdvanceChangeCount();

  // Marks this program as a user of the directory for as long as it runs;
  // waits (with the notice) while the course is being replaced.
  void DeclarePresence();
  // True when another program has declared its presence.
  bool OthersPresent();
  // The process of one program that has declared its presence, where the
  // system can tell (there may be others); 0 when it cannot.
  long PresentProcess();
  // For the course compiler: keeps every program out of the directory
  // until this lock is dropped; false (and nothing held) when a program
  // uses it now.
  bool ClaimSoleUse();

  // True when a write-protected reader found a live journal (a transaction
  // that did not finish) or a course replacement to finish, and left it.
  bool JournalFoundUnrolled() const { return journalUnrolled_; }

 private:
  bool EnsureOpen();
  int TryLock(platform::LockMode mode, std::int64_t byte);
  void WaitFor(platform::LockMode mode, std::int64_t byte);
  void RecoverIfNeeded();

  platform::FileSystem& fs_;
  int handle_ = -1;
  bool readOnly_ = false;
  platform::LockMode held_ = platform::LockMode::kUnlock;
  int depth_ = 0;
  int patienceMs_ = 3000;
  bool journalUnrolled_ = false;
  // The change count when the directory was last found without a journal
  // or a course replacement to finish.
  std::optional<std::uint32_t> checkedAtCount_;
  std::function<void(bool)> notice_;
};

// A hold of the lock for one scope; no lock at all does nothing.
class LockHold {
 public:
  LockHold(DirectoryLock* lock, platform::LockMode mode) : lock_(lock) {
    if (lock_ != nullptr) lock_->Acquire(mode);
  }
  ~LockHold() {
    if (lock_ != nullptr) lock_->Release();
  }
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;

 private:
  DirectoryLock* lock_;
};

}  // namespace qeb::storage

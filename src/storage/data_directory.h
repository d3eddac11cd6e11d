// An open data directory: the storage engine that lets many programs use one
// directory at once and keeps its files whole through crashes and power
// cuts. The data files keep their formats byte for byte; everything the
// engine needs lives in extra files (the lock file, the journal, the rename
// manifest), and a directory without them is simply one nobody has used yet.
//
// How the files stay whole:
//  1. Every read of the data files happens under the shared transaction
//     lock, every write under the exclusive one, inside a write transaction
//     (WriteTransaction). Locks are fcntl locks of the open file: a program
//     that dies drops them.
//  2. A transaction advances the change count in the lock file before its
//     first write. A program that cached pages drops them when the count
//     moved since it read them, except for the moves of its own
//     transactions, whose writes went through its cache.
//  3. Before a transaction's first write to a data file, the old image of
//     every byte it announced and the old size of every file it will change
//     are in the journal, and the journal is on the disk: its bytes synced
//     once. The journal file stays in place between transactions, its name
//     synced once when it was first made, and each transaction writes over
//     the last one's from the start of the file, under a new salt that its
//     entries' checks include, so that no entry of an earlier transaction
//     passes for one of its own. A data file made because it was missing
//     has its name synced at once, so no transaction syncs a directory. A
//     write that was not announced has its image appended and synced
//     before it goes ahead.
//  4. The commit, with a commit write (a save: the student record): every
//     other written file is synced, then the commit write is made and its
//     file synced. Its new bytes are in the journal, in the journal's first
//     sector with the header, so a journal whose commit write is found in
//     its file belongs to a committed transaction; its header is then
//     overwritten without a sync. Without a commit write (adding a
//     student): every written file is synced, then the journal is
//     invalidated (its magic overwritten and synced). Either way, once the
//     commit returns the transaction survives a crash or a power cut.
//  5. The next program or tool that locks the directory finds what a dead
//     writer left and repairs it before anything is read: a live journal
//     that did not commit is rolled back (old images back newest first,
//     files cut to their old sizes, synced, then the journal invalidated and
//     synced), a committed one is invalidated as at its commit; then a
//     committed rename manifest is carried out to its end, or a draft with
//     its temporary files is removed. Every repair may stop and be started
//     again any number of times.
//  6. A reader that holds a lock and finds no live journal may assume that
//     the files hold exactly the state after the last committed
//     transaction. The write-protected inspector repairs nothing: it reports
//     what it found and shows the files as they are.
//  7. A directory keeps its changes in no promised order until it is
//     synced. A replacement of files (a course by qeb-make, the students'
//     files by qeb-class) first syncs the journal file, so that a committed
//     journal's invalidation is on the disk before the files its commit
//     write would be looked for in are replaced. It writes its new files in
//     a working directory and syncs them and that directory's entries;
//     writes a draft of the rename manifest and syncs it and its name; moves
//     the new files in under temporary names and syncs the directory; then
//     commits by renaming the draft into place and syncing the directory
//     (see rename_manifest.h). A first build syncs its directory's parent
//     once the directory is renamed into place.
// The stop tests hold every write transaction, the journal, the manifest,
// qeb-make and qeb-class to these rules: stopped after each change, the
// program killed there or the power cut (platform/power_cut.h), the next
// opener finds the old state or the new one.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "platform/file_system.h"
#include "storage/directory_lock.h"

namespace qeb::storage {

class DataDirectory {
 public:
  // The data directory that is fs's current directory now.
  explicit DataDirectory(platform::FileSystem& fs);
  DataDirectory(const DataDirectory&) = delete;
  DataDirectory& operator=(const DataDirectory&) = delete;

  platform::FileSystem& Files() const { return fs_; }
  DirectoryLock& Lock() { return lock_; }

  // Told true when a lock has been waited for longer than three seconds,
  // and false when it came after all.
  void SetWaitNotice(std::function<void(bool waiting)> notice) { lock_.SetWaitNotice(std::move(notice)); }
  // Marks this program as a user of the directory for as long as it runs,
  // and repairs what a dead program left before anything is read.
  void Enter();

  // For a cache of the directory's files filled when the change count was
  // *seen (none: never filled): true when another program, or a roll-back,
  // may have changed the files since. This program's own transactions, the
  // one running and those committed, do not count. *seen becomes the
  // present count. Call under a lock.
  bool CacheIsStale(std::optional<std::uint32_t>& seen);

 private:
  friend class WriteTransaction;
  // A transaction of this program moved the count from before to after:
  // while it runs, pages it reads or writes through a cache are current;
  // once it committed, they stay so. One that ends without a commit is
  // rolled back, which moves the count again.
  void NoteOwnMove(std::uint32_t before, std::uint32_t after, bool committed);
  void NoteOwnEnd() { running_.reset(); }

  platform::FileSystem& fs_;
  DirectoryLock lock_;
  // The latest commits of this program, oldest first; a cache further
  // behind simply drops its pages.
  std::deque<std::pair<std::uint32_t, std::uint32_t>> ownCommits_;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> running_;
};

// The shared lock of a directory for one scope, so that a read of several
// files sees no transaction half-done; no directory (a file that is this
// program's alone) does nothing.
class ReadHold {
 public:
  explicit ReadHold(DataDirectory* dir)
      : hold_(dir != nullptr ? &dir->Lock() : nullptr, platform::LockMode::kShared) {}

 private:
  LockHold hold_;
};

}  // namespace qeb::storage

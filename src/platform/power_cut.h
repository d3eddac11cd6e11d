// What a power cut takes away from a disk. A disk keeps a write for good
// only once its file is synced, and a change to a directory (a file made,
// renamed or removed, a directory made or removed) only once that directory
// is synced. The model watches every change the machine makes from the
// moment it is switched on, and the cut puts the files and directories back
// to what the disk may hold after the power came back:
//   kLoseUnsynced: every write and every directory change since its last
//                  sync is lost;
//   kTornSectors:  each 512-byte sector written since its file's last sync
//                  keeps its old or its new bytes, a file keeps its old or its
//                  new size, and each directory change since the last sync
//                  survives or is lost on its own, in any combination (no
//                  file system promises their order before a sync); a seed
//                  makes the draws repeatable.
// Tests switch it on to prove that the program syncs what it must, in the
// right order: a sync the design needs and that is missing shows as a state
// after the cut that is neither the old one nor the new one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qeb::platform {

enum class PowerCutMode { kLoseUnsynced, kTornSectors };

class PowerCutModel {
 public:
  PowerCutModel() = default;
  ~PowerCutModel();
  PowerCutModel(const PowerCutModel&) = delete;
  PowerCutModel& operator=(const PowerCutModel&) = delete;

  // The seam tells the model of every change, with host paths; none of
  // these ever fails the operation.
  void BeforeContentChange(int fd);                   // a write or a truncation through fd
  void BeforeContentChange(const std::string& path);  // a file made anew over an old one
  void AfterFileSync(int fd);
  void BeforeEntryChange(const std::string& path);  // path will be made, replaced or removed
  void AfterMade(const std::string& path);          // a file or directory was made at path
  void AfterRemoved(const std::string& path);       // a file or an empty directory
  void AfterRenamed(const std::string& from, const std::string& to);
  void AfterDirectorySync(const std::string& dir);

  // Switches the power off and on: the disk keeps what the mode allows.
  // Everything on the disk counts as synced afterwards.
  void Cut(PowerCutMode mode, std::uint32_t seed);

 private:
  struct InodeId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator<(const InodeId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
    bool operator==(const InodeId& o) const { return dev == o.dev && ino == o.ino; }
  };
  struct Inode {
    int fd = -1;  // keeps the inode (and its bytes) reachable after its names are gone
    bool directory = false;
    bool dirty = false;   // written since its last sync
    std::string durable;  // its bytes as of that sync, while dirty
  };
  // One change of a directory entry; a rename across directories is two.
  struct EntryChange {
    std::string dir;  // the directory's key (DirectoryOf)
    std::string name;
    bool added = false;  // else removed
    InodeId inode;
  };
  // A directory changed since its last sync, known by its inode, so that a
  // directory renamed since keeps its history.
  struct Directory {
    InodeId id;
    std::size_t firstChange = 0;             // its changes before this one are synced
    std::map<std::string, InodeId> durable;  // the entries as of its last sync
  };

  Inode* Track(const InodeId& id, const std::string& path, bool directory);
  void WatchDirectory(const std::string& dir);
  std::string DirectoryOf(const std::string& dir) const;
  std::map<std::string, InodeId> EntriesAfter(const std::string& key, const std::vector<bool>& kept) const;
  std::string ContentAfter(const Inode& inode, PowerCutMode mode, std::uint32_t& draw) const;
  void Forget();

  std::map<InodeId, Inode> inodes_;
  std::map<std::string, Directory> directories_;   // the directories changed since their last sync
  std::vector<std::vector<EntryChange>> changes_;  // every entry change, in order, one operation each
};

}  // namespace qeb::platform

/*
 * Simulates what the disk holds after a sudden power loss, then rewrites the host tree to match.
 * Callers report content changes, file syncs, entries made, removed or renamed, and directory
 * syncs. The model keeps the synced bytes of each changed file, keyed by device and inode with an
 * open descriptor, and the synced entries of each watched directory, plus one ordered log of entry
 * changes. Cut computes every outcome first, then places directories outermost first, prunes
 * entries, rewrites file bytes and forgets all state. BeforeContentChange and BeforeEntryChange
 * must come before the change they announce.
 */
#include "platform/power_cut.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

namespace qeb::platform {

namespace {

// A torn cut chooses old or new content in 512-byte sectors.
constexpr std::size_t kSectorSize = 512;

// Splits at the last slash: "a/b/c" gives ("a/b", "c"), "/x" gives ("/", "x"), and a bare name
// gives (".", name).
std::pair<std::string, std::string> ParentAndName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Reads by offset until a read returns zero or fails, so the descriptor's file position is left
// unchanged.
std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return bytes;
}

// Truncates first, then writes from offset 0; any failure simply stops, leaving what was written
// so far.
void WriteAll(int fd, const std::string& bytes) {
  if (::ftruncate(fd, 0) != 0) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The path an open file or directory has now; none once it has no name.
std::optional<std::string> PathOf(int fd) {
  // The kernel marks a link target that has been unlinked with " (deleted)". That counts as no
  // name, as does a path that no longer resolves.
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return std::nullopt;
  std::string path(target, static_cast<std::size_t>(n));
  if (path.size() > 10 && path.compare(path.size() - 10, 10, " (deleted)") == 0) return std::nullopt;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return path;
}

// lstat sees a link as a non-directory, so a link is unlinked and never followed. Names are
// collected and the stream closed before recursing.
void RemoveTree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = ::opendir(path.c_str())) {
      std::vector<std::string> names;
      while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      ::closedir(d);
      for (const std::string& name : names) RemoveTree(path + "/" + name);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

// A small repeatable generator for the draws of a torn cut.
// A step of a linear congruential generator, its state mixed before a bit
// is taken: seeds in an arithmetic progression (the stop tests draw from
// the seed and the stop's number) would otherwise give the same few
// patterns of old and new sectors again and again.
bool Draw(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  std::uint32_t x = state;
  x ^= x >> 16;
  x *= 0x85ebca6bu;
  x ^= x >> 13;
  x *= 0xc2b2ae35u;
  x ^= x >> 16;
  // Only the low bit of the mixed value is used, one yes-or-no choice per call.
  return (x & 1u) != 0;
}

}  // namespace

PowerCutModel::~PowerCutModel() {
  Forget();
}

// Closes every held descriptor and drops all state. Cut calls it at its end, so the next cut
// starts from the disk as it then stands.
void PowerCutModel::Forget() {
  for (auto& [id, inode] : inodes_)
    if (inode.fd >= 0) ::close(inode.fd);
  inodes_.clear();
  directories_.clear();
  changes_.clear();
}

// An inode already tracked is returned as it is, whatever path is given. Otherwise directories
// open read-only and files read-write, or read-only when writing is refused. When nothing opens,
// the result is null and nothing is tracked.
PowerCutModel::Inode* PowerCutModel::Track(const InodeId& id, const std::string& path, bool directory) {
  auto found = inodes_.find(id);
  if (found != inodes_.end()) return &found->second;
  Inode inode;
  inode.directory = directory;
  inode.fd = directory ? ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                       : ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (inode.fd < 0 && !directory) inode.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (inode.fd < 0) return nullptr;
  return &inodes_.emplace(id, std::move(inode)).first->second;
}

// The first watch takes the directory's current entries as its durable set, and firstChange marks
// where in the log its later changes start. Watching again keeps that first snapshot.
void PowerCutModel::WatchDirectory(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return;
  const InodeId dirId{st.st_dev, st.st_ino};
  if (Track(dirId, dir, true) == nullptr) return;
  const std::string key = std::to_string(dirId.dev) + ":" + std::to_string(dirId.ino);
  if (directories_.count(key) != 0) return;
  Directory& watched = directories_[key];
  watched.id = dirId;
  watched.firstChange = changes_.size();
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  for (const std::string& name : names) {
    struct stat entry;
    const std::string path = dir + "/" + name;
    if (::lstat(path.c_str(), &entry) != 0) continue;
    // Only regular files and directories enter the durable set; anything else still present in a
    // watched directory is removed at a cut.
    if (!S_ISREG(entry.st_mode) && !S_ISDIR(entry.st_mode)) continue;
    const InodeId id{entry.st_dev, entry.st_ino};
    if (Track(id, path, S_ISDIR(entry.st_mode)) != nullptr) watched.durable[name] = id;
  }
}

// The synced bytes are copied only at the first change since the last sync; later writes find
// dirty already set and keep that copy. The path through /proc/self/fd opens the file by its
// descriptor.
void PowerCutModel::BeforeContentChange(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  Inode* inode = Track({st.st_dev, st.st_ino}, "/proc/self/fd/" + std::to_string(fd), false);
  if (inode == nullptr || inode->dirty) return;
  inode->durable = ReadAll(inode->fd);
  inode->dirty = true;
}

void PowerCutModel::BeforeContentChange(const std::string& path) {
  // A path that cannot be opened is taken as not there yet, so nothing is copied.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  BeforeContentChange(fd);
  ::close(fd);
}

// After a sync the current bytes are durable, so the kept copy is dropped.
void PowerCutModel::AfterFileSync(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return;
  auto found = inodes_.find({st.st_dev, st.st_ino});
  if (found == inodes_.end()) return;
  found->second.dirty = false;
  found->second.durable.clear();
}

// The parent is watched before the change, so its durable entries are the ones from before it.
void PowerCutModel::BeforeEntryChange(const std::string& path) {
  WatchDirectory(ParentAndName(path).first);
}

void PowerCutModel::AfterMade(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;
  const bool directory = S_ISDIR(st.st_mode);
  const InodeId id{st.st_dev, st.st_ino};
  Inode* inode = Track(id, path, directory);
  if (inode == nullptr) return;
  const auto [dir, name] = ParentAndName(path);
  if (directory) {
    // A new directory holds nothing on the disk until it is synced.
    WatchDirectory(path);
  } else {
    // A new file is dirty with empty durable bytes, so a cut that loses its contents leaves it
    // empty.
    inode->dirty = true;
    inode->durable.clear();
  }
  // The creation is logged under the parent's key and counts only for a parent watched before this
  // point.
  changes_.push_back({EntryChange{DirectoryOf(dir), name, true, id}});
}

void PowerCutModel::AfterRemoved(const std::string& path) {
  const auto [dir, name] = ParentAndName(path);
  // A removal names no inode; replaying it only drops the name.
  changes_.push_back({EntryChange{DirectoryOf(dir), name, false, {}}});
}

void PowerCutModel::AfterRenamed(const std::string& from, const std::string& to) {
  struct stat st;
  if (::lstat(to.c_str(), &st) != 0) return;
  const auto [fromDir, fromName] = ParentAndName(from);
  const auto [toDir, toName] = ParentAndName(to);
  // Both halves share one log slot, so a torn cut keeps or loses the rename as a whole. The moved
  // inode is read at the new name, after the rename.
  changes_.push_back({EntryChange{DirectoryOf(fromDir), fromName, false, {}},
                      EntryChange{DirectoryOf(toDir), toName, true, {st.st_dev, st.st_ino}}});
}

// A synced directory's current entries are durable, so it stops being watched and a cut leaves its
// entries alone. Its old log entries stay but match no watched key, and a later watch starts after
// them.
void PowerCutModel::AfterDirectorySync(const std::string& dir) {
  directories_.erase(DirectoryOf(dir));
}

// A directory's key is "device:inode", so two paths to one directory share a key; a path that
// cannot be stat'ed serves as its own key.
std::string PowerCutModel::DirectoryOf(const std::string& dir) const {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return dir;
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Starts from the durable entries and replays each kept change for this directory in log order: an
// add maps the name to its inode, a removal erases it. Durable {A} with a kept rename of A to B
// gives {B}; when the rename is not kept, {A} stays.
std::map<std::string, PowerCutModel::InodeId> PowerCutModel::EntriesAfter(
    const std::string& key, const std::vector<bool>& kept) const {
  const Directory& dir = directories_.at(key);
  std::map<std::string, InodeId> entries = dir.durable;
  for (std::size_t i = dir.firstChange; i < changes_.size(); ++i) {
    if (!kept[i]) continue;
    for (const EntryChange& change : changes_[i]) {
      if (change.dir != key) continue;
      if (change.added) {
        entries[change.name] = change.inode;
      } else {
        entries.erase(change.name);
      }
    }
  }
  return entries;
}

// A clean file keeps its current bytes, and kLoseUnsynced brings back the synced copy whole. A
// torn cut draws the length, new or old, then draws per sector which version supplies it, padding
// with zeros past that version's end. Old 600 bytes, new 100, and the old length drawn: a sector
// taken from the new version holds zeros from byte 100.
std::string PowerCutModel::ContentAfter(const Inode& inode, PowerCutMode mode, std::uint32_t& draw) const {
  const std::string now = ReadAll(inode.fd);
  if (!inode.dirty) return now;
  if (mode == PowerCutMode::kLoseUnsynced) return inode.durable;
  const std::string& old = inode.durable;
  std::string bytes(Draw(draw) ? now.size() : old.size(), '\0');
  for (std::size_t at = 0; at < bytes.size(); at += kSectorSize) {
    const std::string& from = Draw(draw) ? now : old;
    for (std::size_t i = at; i < std::min(bytes.size(), at + kSectorSize); ++i)
      bytes[i] = i < from.size() ? from[i] : '\0';
  }
  return bytes;
}

void PowerCutModel::Cut(PowerCutMode mode, std::uint32_t seed) {
  // The seed is scrambled into the starting state, so each cut's draws depend on its seed.
  std::uint32_t draw = seed * 2654435761u + 1u;
  // A rename is one change: its old name goes when its new one comes.
  std::vector<bool> kept(changes_.size(), false);
  // Only kTornSectors keeps logged changes, each one on a draw; in every other mode none is kept.
  if (mode == PowerCutMode::kTornSectors)
    for (std::size_t i = 0; i < kept.size(); ++i) kept[i] = Draw(draw);

  // What the disk holds once the power is back, worked out before anything
  // changes: each watched directory's entries, and the bytes of every file.
  std::map<std::string, std::map<std::string, InodeId>> entries;
  // Every outcome is computed before anything moves, because the steps below rename, remove and
  // rewrite the very disk these computations read.
  for (const auto& [key, dir] : directories_) entries[key] = EntriesAfter(key, kept);
  std::map<InodeId, std::string> contents;
  for (auto& [id, inode] : inodes_)
    if (!inode.directory) contents[id] = ContentAfter(inode, mode, draw);

  // Where each watched directory ends up: inside the watched directory whose
  // entries name it, or where it is now when its parent's entries were
  // synced; nowhere when neither holds it.
  std::map<InodeId, std::string> keyOf;
  for (const auto& [key, dir] : directories_) keyOf[dir.id] = key;
  std::map<InodeId, std::pair<InodeId, std::string>> parentOf;  // child -> (parent, name)
  // Each tracked directory named in a surviving entry maps to the parent it ends up in and its
  // name there.
  for (const auto& [key, names] : entries)
    for (const auto& [name, id] : names)
      if (inodes_.count(id) != 0 && inodes_.at(id).directory) parentOf[id] = {directories_.at(key).id, name};
  std::map<InodeId, std::optional<std::string>> placed;
  // Results are memoized. The depth cap makes a chain deeper than 64, or a cycle of renamed
  // directories, end with no place.
  std::function<std::optional<std::string>(const InodeId&, int)> place =
      [&](const InodeId& id, int depth) -> std::optional<std::string> {
    if (auto known = placed.find(id); known != placed.end()) return known->second;
    std::optional<std::string> path;
    if (depth < 64) {
      if (auto parent = parentOf.find(id); parent != parentOf.end()) {
        if (auto above = place(parent->second.first, depth + 1)) path = *above + "/" + parent->second.second;
      } else if (auto now = PathOf(inodes_.at(id).fd)) {
        // Not named by any watched directory: it stays where it is, unless
        // it lies in a watched one, which then lost it.
        struct stat st;
        const std::string up = ParentAndName(*now).first;
        // A directory named by no watched entry stays where it is only when its current parent is
        // not watched; in a watched parent, that absence means it was lost.
        const bool parentWatched = ::stat(up.c_str(), &st) == 0 && keyOf.count({st.st_dev, st.st_ino}) != 0;
        if (!parentWatched) path = now;
      }
    }
    placed[id] = path;
    return path;
  };

  // Directories first, outermost first: moved back, made again, or gone.
  std::vector<std::pair<std::string, InodeId>> directoryPlaces;
  for (const auto& [id, inode] : inodes_)
    if (inode.directory)
      if (auto path = place(id, 0)) directoryPlaces.emplace_back(*path, id);
  // A parent's path is a prefix of its children's, so sorting by length places each parent before
  // them.
  std::sort(directoryPlaces.begin(), directoryPlaces.end(),
            [](const auto& a, const auto& b) { return a.first.size() < b.first.size(); });
  for (const auto& [path, id] : directoryPlaces) {
    const auto now = PathOf(inodes_.at(id).fd);
    if (now == path) continue;
    struct stat st;
    // Whatever stands at the target is moved aside under a suffix. The directory is then renamed
    // into place or, when it has no name now, made again empty.
    if (::lstat(path.c_str(), &st) == 0) ::rename(path.c_str(), (path + ".powercut-displaced").c_str());
    if (now) {
      ::rename(now->c_str(), path.c_str());
    } else {
      ::mkdir(path.c_str(), 0700);
    }
  }

  // The entries of each watched directory that still stands.
  std::set<InodeId> written;
  // For each watched directory that has a place, the entries found there are pruned to the
  // surviving names, then each surviving file gets its computed bytes.
  for (const auto& [key, names] : entries) {
    const InodeId dirId = directories_.at(key).id;
    const auto dirPath = place(dirId, 0);
    if (!dirPath) continue;
    if (DIR* d = ::opendir(dirPath->c_str())) {
      std::vector<std::string> present;
      while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") present.push_back(name);
      }
      ::closedir(d);
      for (const std::string& name : present) {
        const auto keep = names.find(name);
        struct stat st;
        const std::string path = *dirPath + "/" + name;
        if (::lstat(path.c_str(), &st) != 0) continue;
        const bool same = keep != names.end() && keep->second == InodeId{st.st_dev, st.st_ino};
        // A name that does not survive, or that now names a different inode, is removed with
        // everything below it.
        if (!same) RemoveTree(path);
      }
    }
    for (const auto& [name, id] : names) {
      const auto inode = inodes_.find(id);
      if (inode == inodes_.end() || inode->second.directory) continue;
      const std::string path = *dirPath + "/" + name;
      struct stat st;
      // When the same inode sits at the name, it is rewritten through the held descriptor;
      // otherwise a fresh file is created, so a removal that did not survive brings the file back
      // with its computed bytes.
      if (::lstat(path.c_str(), &st) == 0 && InodeId{st.st_dev, st.st_ino} == id) {
        WriteAll(inode->second.fd, contents[id]);
      } else {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
          WriteAll(fd, contents[id]);
          ::close(fd);
        }
      }
      // Files written here are skipped by the in-place pass below.
      written.insert(id);
    }
  }

  // Files written in directories whose entries were synced: in place.
  for (auto& [id, inode] : inodes_)
    if (!inode.directory && inode.dirty && written.count(id) == 0 && PathOf(inode.fd))
      WriteAll(inode.fd, contents[id]);

  // All tracking is dropped, so the next cut measures from the disk as it now stands.
  Forget();
}

}  // namespace qeb::platform

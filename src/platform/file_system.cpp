#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/command_pipe.h"
#include "platform/io_error.h"
#include "platform/letter_case.h"

namespace qeb::platform {

namespace {

// Host errno to the DOS error number the program expects.
int DosError(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENXIO:  // a FIFO without a reader: the device is not ready
      return kAccessDenied;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EBADF: return kInvalidHandle;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return kDiskWriteError;
    default: return kDiskReadError;
  }
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsHostDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of dir whose name equals name without regard to case; an exact
// match wins.
bool FindNoCase(const std::string& dir, const std::string& name, std::string& found) {
  std::string exact = dir + "/" + name;
  if (Exists(exact)) {
    found = name;
    return true;
  }
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  bool ok = false;
  while (dirent* e = ::readdir(d)) {
    if (EqualIgnoringCase(e->d_name, name)) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(d);
  return ok;
}

// The status of the directory that holds path.
bool StatDirectoryOf(const std::string& path, struct stat& st) {
  const std::size_t slash = path.rfind('/');
  return ::stat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &st) == 0;
}

mode_t ProcessUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The permissions of a class's file: its owner and the class's group read
// and write it, no other account touches it.
constexpr mode_t kClassFileMode = 0660;

// The permissions of a new file (`all` 0666) or directory (0777) made in a
// directory of mode `parent`. It takes what its directory grants, but
// nothing of a class is ever writable by every account on the machine: at
// most the group writes, and the process's umask narrows it further. A
// set-group-ID directory is a class's group directory (the teacher's
// recipe): a file made there is the class's (kClassFileMode) whatever the
// umask and whether or not the group may change the directory's names,
// since every student's account must write what another one made and the
// students' results are nobody else's; a new directory keeps the bit and
// takes what its directory grants the group. In a directory with the
// sticky bit (a scratch place shared by everyone, such as /tmp) only the
// owner writes.
mode_t NewEntryMode(mode_t parent, mode_t all) {
  if ((parent & S_ISGID) != 0 && (all & S_IXUSR) == 0) return kClassFileMode;
  const mode_t owner = all & S_IRWXU;
  mode_t mode = (parent & all & ~static_cast<mode_t>(S_IWOTH)) | owner;
  if ((parent & S_ISVTX) != 0) mode &= ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
  const mode_t group = (parent & S_ISGID) != 0 ? (mode & S_IRWXG) : 0;
  mode = (mode & ~ProcessUmask()) | group | owner;
  if ((all & S_IXUSR) != 0) mode |= parent & S_ISGID;
  return mode;
}

void GrantWhatTheDirectoryGrants(int fd, const std::string& path) {
  struct stat st;
  if (!StatDirectoryOf(path, st)) return;
  (void)::fchmod(fd, NewEntryMode(st.st_mode, 0666));  // the file is ours; a refusal leaves it private
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// Resolves every component of path under base; the last one may be missing
// when lastMayBeMissing. Returns 0, 2 or 3.
int ResolveComponents(const std::string& base, const std::string& path, bool lastMayBeMissing,
                      std::string& out) {
  std::string dir = (!path.empty() && path[0] == '/') ? "" : base;
  std::vector<std::string> parts = Components(path);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    if (part == ".") continue;
    if (part == "..") {
      std::size_t slash = dir.rfind('/');
      dir = slash == std::string::npos || slash == 0 ? std::string() : dir.substr(0, slash);
      continue;
    }
    std::string found;
    if (FindNoCase(dir.empty() ? "/" : dir, part, found)) {
      dir += "/" + found;
      if (!last && !IsHostDirectory(dir)) return kPathNotFound;
    } else if (last && lastMayBeMissing) {
      dir += "/" + part;
    } else {
      return last ? kFileNotFound : kPathNotFound;
    }
  }
  out = dir.empty() ? "/" : dir;
  return 0;
}

// Reads up to count bytes, at the file's position when offset is -1, else
// at offset without moving the position; stops early only at the end.
int ReadFully(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t& got) {
  auto* p = static_cast<char*>(buffer);
  while (got < count) {
    const ssize_t n = offset < 0 ? ::read(fd, p + got, count - got)
                                 : ::pread(fd, p + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosError(errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

std::string NormaliseDosName(std::string_view dosName) {
  std::string name(dosName);
  if (name.size() >= 2 && name[1] == ':' && IsLetter(name[0])) name.erase(0, 2);
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

FileSystem::FileSystem(std::string hostDirectory)
    : current_(std::move(hostDirectory)), disk_(std::make_shared<Disk>()) {
  while (current_.size() > 1 && current_.back() == '/') current_.pop_back();
}

FileSystem::FileSystem(std::string hostDirectory, const FileSystem& sameDisk)
    : FileSystem(std::move(hostDirectory)) {
  disk_ = sameDisk.disk_;
  writeProtected_ = sameDisk.writeProtected_;
  flushesReachDisk_ = sameDisk.flushesReachDisk_;
}

FileSystem::~FileSystem() {
  for (auto& [h, handle] : handles_) Release(handle);
}

int FileSystem::Release(const Handle& handle) const {
  const int rc = ::close(handle.fd);
  const int closed = rc == 0 ? 0 : DosError(errno);
  if (handle.command < 0) return closed;
  // The command has all of its input once the pipe is closed.
  const int ended = FinishCommand(static_cast<pid_t>(handle.command), deviceTimeoutMs_);
  return ended != 0 ? ended : closed;
}

int FileSystem::Check(FileOpKind kind, const std::string& name) {
  const std::int64_t number = ++disk_->operations;
  if (!disk_->fault) return 0;
  return disk_->fault(FileOp{kind, name, number});
}

void FileSystem::CutPower(PowerCutMode mode, std::uint32_t seed) {
  if (PowerCutModel* cuts = PowerCuts()) cuts->Cut(mode, seed);
}

void FileSystem::FailOperation(std::int64_t n, int code) {
  std::int64_t target = disk_->operations + n;
  SetFaultHook([target, code](const FileOp& op) { return op.number == target ? code : 0; });
}

int FileSystem::ChangeDirectory(std::string_view dosPath) {
  std::string name = NormaliseDosName(dosPath);
  if (int e = Check(FileOpKind::kChangeDir, name)) return e;
  if (name.empty()) return 0;  // a drive alone: nothing to change here
  std::string resolved;
  int e = ResolveComponents(current_, name, false, resolved);
  if (e != 0) return kPathNotFound;
  if (!IsHostDirectory(resolved)) return kPathNotFound;
  current_ = resolved;
  return 0;
}

int FileSystem::Resolve(std::string_view dosName, bool mustExist, std::string& hostPath) const {
  std::string name = NormaliseDosName(dosName);
  if (name.empty()) return kFileNotFound;
  return ResolveComponents(current_, name, !mustExist, hostPath);
}

int FileSystem::Open(std::string_view dosName, OpenMode mode, int& handle) {
  handle = -1;
  std::string name(dosName);
  if (int e = Check(FileOpKind::kOpen, name)) return e;
  if (writeProtected_) {
    if (mode == OpenMode::kCreate || mode == OpenMode::kCreateNew || mode == OpenMode::kAppend)
      return kWriteProtected;
    if (mode == OpenMode::kReadWrite) mode = OpenMode::kReadOnly;
  }
  std::string path;
  const bool create = mode == OpenMode::kCreate || mode == OpenMode::kCreateNew;
  if (int e = Resolve(name, !create, path)) return e;
  // A name that is taken (Resolve found it in any case) is refused here,
  // before the power-cut model takes the open for a change of that file;
  // O_EXCL below refuses one made meanwhile.
  if (mode == OpenMode::kCreateNew && Exists(path)) return kAccessDenied;
  if (IsHostDirectory(path)) return kAccessDenied;
  int flags = 0;
  switch (mode) {
    case OpenMode::kReadWrite: flags = O_RDWR; break;
    case OpenMode::kReadOnly: flags = O_RDONLY; break;
    case OpenMode::kCreate: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::kCreateNew: flags = O_RDWR | O_CREAT | O_EXCL; break;
    case OpenMode::kAppend: flags = O_WRONLY | O_APPEND | O_NONBLOCK; break;
  }
  const bool made = create && !Exists(path);
  if (PowerCutModel* cuts = PowerCuts(); cuts != nullptr && create) {
    if (made) {
      cuts->BeforeEntryChange(path);
    } else {
      cuts->BeforeContentChange(path);
    }
  }
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? kAccessDenied : DosError(errno);
  if (made) GrantWhatTheDirectoryGrants(fd, path);
  if (PowerCutModel* cuts = PowerCuts(); cuts != nullptr && made) cuts->AfterMade(path);
  // Opened without blocking so that a FIFO nobody reads counts as "not
  // ready"; it stays so, and writes wait for the reader with a time limit.
  handle = nextHandle_++;
  handles_[handle] = Handle{fd, name, mode == OpenMode::kAppend, mode};
  return 0;
}

int FileSystem::OpenCommand(const std::string& command, std::string_view name, int& handle,
                            std::string_view title) {
  handle = -1;
  if (int e = Check(FileOpKind::kOpen, std::string(name))) return e;
  int fd = -1;
  pid_t pid = -1;
  if (int e = StartCommand(command.c_str(), title, fd, pid)) return e;
  handle = nextHandle_++;
  handles_[handle] = Handle{fd, std::string(name), true, OpenMode::kAppend, static_cast<int>(pid)};
  return 0;
}

int FileSystem::Read(int handle, void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  auto it = handles_.find(handle);
  if (int e = Check(FileOpKind::kRead, it == handles_.end() ? std::string() : it->second.name)) return e;
  if (it == handles_.end()) return kFileNotOpen;
  return ReadFully(it->second.fd, buffer, count, -1, got);
}

int FileSystem::Write(int handle, const void* buffer, std::size_t count) {
  auto it = handles_.find(handle);
  if (int e = Check(FileOpKind::kWrite, it == handles_.end() ? std::string() : it->second.name)) return e;
  if (it == handles_.end()) return kFileNotOpen;
  if (writeProtected_) return kWriteProtected;
  const bool journalled = journal_ != nullptr && !inJournal_ &&
                          (it->second.mode == OpenMode::kReadWrite || it->second.mode == OpenMode::kCreate ||
                           it->second.mode == OpenMode::kCreateNew);
  if (journalled) {
    const off_t offset = ::lseek(it->second.fd, 0, SEEK_CUR);
    if (offset < 0) return DosError(errno);
    inJournal_ = true;
    const int e = journal_->BeforeWrite(handle, offset, count);
    inJournal_ = false;
    if (e != 0) return e;
  }
  const auto* p = static_cast<const char*>(buffer);
  if (it->second.device) return WriteToDevice(it->second.fd, p, count);
  if (PowerCutModel* cuts = PowerCuts()) cuts->BeforeContentChange(it->second.fd);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(it->second.fd, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EBADF ? kFileNotOpenForOutput : kDiskWriteError;
    }
    if (n == 0) return kDiskWriteError;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

namespace {

// Keeps SIGPIPE from ending the program while a write goes to a pipe whose
// reader may have gone away; the write then fails with EPIPE instead.
class PipeSignalBlock {
 public:
  PipeSignalBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigpending(&pendingBefore_);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~PipeSignalBlock() {
    // A SIGPIPE raised by our own write is taken off before the old mask
    // comes back, so that it is never delivered.
    if (!sigismember(&pendingBefore_, SIGPIPE)) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE)) {
        const timespec none{0, 0};
        sigtimedwait(&pipe_, nullptr, &none);
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  PipeSignalBlock(const PipeSignalBlock&) = delete;
  PipeSignalBlock& operator=(const PipeSignalBlock&) = delete;

 private:
  sigset_t pipe_, old_, pendingBefore_;
};

}  // namespace

int FileSystem::WriteToDevice(int fd, const char* bytes, std::size_t count) const {
  using Clock = std::chrono::steady_clock;
  PipeSignalBlock block;
  std::size_t done = 0;
  auto deadline = Clock::now() + std::chrono::milliseconds(deviceTimeoutMs_);
  while (done < count) {
    ssize_t n = ::write(fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      deadline = Clock::now() + std::chrono::milliseconds(deviceTimeoutMs_);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return kDiskWriteError;
    // The device is busy: wait until it takes data again or time runs out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return kDeviceWriteFault;
    pollfd ready{fd, POLLOUT, 0};
    if (::poll(&ready, 1, static_cast<int>(left)) < 0 && errno != EINTR) return kDiskWriteError;
  }
  return 0;
}

int FileSystem::Seek(int handle, std::int64_t offset) {
  auto it = handles_.find(handle);
  if (int e = Check(FileOpKind::kSeek, it == handles_.end() ? std::string() : it->second.name)) return e;
  if (it == handles_.end()) return kFileNotOpen;
  if (offset < 0) return kDiskReadError;
  if (::lseek(it->second.fd, offset, SEEK_SET) < 0) return DosError(errno);
  return 0;
}

int FileSystem::Size(int handle, std::int64_t& size) {
  size = 0;
  auto it = handles_.find(handle);
  if (int e = Check(FileOpKind::kSize, it == handles_.end() ? std::string() : it->second.name)) return e;
  if (it == handles_.end()) return kFileNotOpen;
  struct stat st;
  if (::fstat(it->second.fd, &st) != 0) return DosError(errno);
  size = st.st_size;
  return 0;
}

int FileSystem::Close(int handle) {
  if (journal_ != nullptr && !inJournal_ && handles_.count(handle) != 0) {
    inJournal_ = true;
    const int e = journal_->BeforeClose(handle);
    inJournal_ = false;
    if (e != 0) return e;
  }
  auto it = handles_.find(handle);
  std::string name = it == handles_.end() ? std::string() : it->second.name;
  int e = Check(FileOpKind::kClose, name);
  if (it == handles_.end()) return e ? e : kFileNotOpen;
  // The handle goes away even when the close is made to fail, so that
  // nothing leaks; the caller still sees the failure.
  const Handle closing = it->second;
  handles_.erase(it);
  const int released = Release(closing);
  return e ? e : released;
}

int FileSystem::ReadAt(int handle, std::int64_t offset, void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  auto it = handles_.find(handle);
  if (int e = Check(FileOpKind::kRead, it == handles_.end() ? std::string() : it->second.name)) return e;
  if (it == handles_.end()) return kFileNotOpen;
  if (offset < 0) return kDiskReadError;
  return ReadFully(it->second.fd, buffer, count, offset, got);
}

namespace {

struct flock RangeLock(LockMode mode, std::int64_t start, std::int64_t length) {
  struct flock lock {};
  lock.l_type = mode == LockMode::kExclusive ? F_WRLCK : mode == LockMode::kShared ? F_RDLCK : F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(start);
  lock.l_len = static_cast<off_t>(length);
  return lock;
}

}  // namespace

int FileSystem::SetLock(int handle, int command, LockMode mode, std::int64_t start, std::int64_t length) {
  auto it = handles_.find(handle);
  if (int e = Check(FileOpKind::kLock, it == handles_.end() ? std::string() : it->second.name)) return e;
  if (it == handles_.end()) return kFileNotOpen;
  struct flock lock = RangeLock(mode, start, length);
  if (::fcntl(it->second.fd, command, &lock) == 0) return 0;
  if (errno == EAGAIN || errno == EACCES) return kLockViolation;
  return DosError(errno);
}

int FileSystem::Lock(int handle, LockMode mode, std::int64_t start, std::int64_t length) {
  // Locks of the open file description (not of the process): closing
  // another handle of the same file keeps them, and each machine of a
  // test process is a locker of its own.
  return SetLock(handle, F_OFD_SETLK, mode, start, length);
}

int FileSystem::ProcessLock(int handle, LockMode mode, std::int64_t start, std::int64_t length) {
  return SetLock(handle, F_SETLK, mode, start, length);
}

int FileSystem::ProcessLockHolder(int handle, std::int64_t start, std::int64_t length, long& pid) {
  pid = 0;
  auto it = handles_.find(handle);
  if (int e = Check(FileOpKind::kLock, it == handles_.end() ? std::string() : it->second.name)) return e;
  if (it == handles_.end()) return kFileNotOpen;
  struct flock lock = RangeLock(LockMode::kExclusive, start, length);
  if (::fcntl(it->second.fd, F_GETLK, &lock) != 0) return DosError(errno);
  // A lock of an open file description shows as -1: no process to name.
  if (lock.l_type != F_UNLCK && lock.l_pid > 0) pid = static_cast<long>(lock.l_pid);
  return 0;
}

int FileSystem::Sync(int handle) {
  auto it = handles_.find(handle);
  if (int e = Check(FileOpKind::kSync, it == handles_.end() ? std::string() : it->second.name)) return e;
  if (it == handles_.end()) return kFileNotOpen;
  if (flushesReachDisk_ && ::fdatasync(it->second.fd) != 0) return kDiskWriteError;
  if (PowerCutModel* cuts = PowerCuts()) cuts->AfterFileSync(it->second.fd);
  return 0;
}

int FileSystem::Truncate(int handle, std::int64_t size) {
  auto it = handles_.find(handle);
  if (int e = Check(FileOpKind::kTruncate, it == handles_.end() ? std::string() : it->second.name)) return e;
  if (it == handles_.end()) return kFileNotOpen;
  if (writeProtected_) return kWriteProtected;
  if (size < 0) return kDiskWriteError;
  if (PowerCutModel* cuts = PowerCuts()) cuts->BeforeContentChange(it->second.fd);
  if (::ftruncate(it->second.fd, static_cast<off_t>(size)) != 0) return DosError(errno);
  return 0;
}

int FileSystem::Rename(std::string_view fromDosName, std::string_view toDosName) {
  const std::string from(fromDosName);
  if (int e = Check(FileOpKind::kRename, from)) return e;
  if (writeProtected_) return kWriteProtected;
  std::string fromPath;
  std::string toPath;
  if (int e = Resolve(from, true, fromPath)) return e;
  if (int e = Resolve(toDosName, false, toPath)) return e;
  PowerCutModel* cuts = PowerCuts();
  if (cuts != nullptr) {
    cuts->BeforeEntryChange(fromPath);
    cuts->BeforeEntryChange(toPath);
  }
  if (::rename(fromPath.c_str(), toPath.c_str()) != 0) return DosError(errno);
  if (cuts != nullptr) cuts->AfterRenamed(fromPath, toPath);
  return 0;
}

int FileSystem::Remove(std::string_view dosName) {
  const std::string name(dosName);
  if (int e = Check(FileOpKind::kRemove, name)) return e;
  if (writeProtected_) return kWriteProtected;
  std::string path;
  if (int e = Resolve(name, true, path)) return e;
  PowerCutModel* cuts = PowerCuts();
  if (cuts != nullptr) cuts->BeforeEntryChange(path);
  if (::unlink(path.c_str()) != 0) return DosError(errno);
  if (cuts != nullptr) cuts->AfterRemoved(path);
  return 0;
}

int FileSystem::SyncDirectory() {
  if (int e = Check(FileOpKind::kSync, current_)) return e;
  if (flushesReachDisk_) {
    const int fd = ::open(current_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return DosError(errno);
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0) return kDiskWriteError;
  }
  if (PowerCutModel* cuts = PowerCuts()) cuts->AfterDirectorySync(current_);
  return 0;
}

int FileSystem::MakeDirectory(std::string_view dosName) {
  const std::string name(dosName);
  if (int e = Check(FileOpKind::kMakeDir, name)) return e;
  if (writeProtected_) return kWriteProtected;
  std::string path;
  if (int e = Resolve(name, false, path)) return e;
  if (Exists(path)) return kAccessDenied;
  PowerCutModel* cuts = PowerCuts();
  if (cuts != nullptr) cuts->BeforeEntryChange(path);
  if (::mkdir(path.c_str(), 0700) != 0) return DosError(errno);
  if (cuts != nullptr) cuts->AfterMade(path);
  // It gets the permissions of the directory it is made in (a group's set-
  // group-ID bit too), so that what a class shares stays shared.
  struct stat st;
  if (StatDirectoryOf(path, st)) (void)::chmod(path.c_str(), NewEntryMode(st.st_mode, 0777));
  return 0;
}

int FileSystem::MakeDirectories(std::string_view dosPath) {
  const std::string path = NormaliseDosName(dosPath);
  std::string sofar = !path.empty() && path[0] == '/' ? "/" : "";
  for (const std::string& part : Components(path)) {
    sofar += (sofar.empty() || sofar.back() == '/' ? "" : "/") + part;
    if (IsDirectory(sofar)) continue;
    if (int e = MakeDirectory(sofar)) return e;
  }
  return 0;
}

int FileSystem::RemoveDirectory(std::string_view dosName) {
  const std::string name(dosName);
  if (int e = Check(FileOpKind::kRemoveDir, name)) return e;
  if (writeProtected_) return kWriteProtected;
  std::string path;
  if (int e = Resolve(name, true, path)) return e;
  PowerCutModel* cuts = PowerCuts();
  if (cuts != nullptr) cuts->BeforeEntryChange(path);
  if (::rmdir(path.c_str()) != 0) return errno == ENOTDIR ? kPathNotFound : DosError(errno);
  if (cuts != nullptr) cuts->AfterRemoved(path);
  return 0;
}

int FileSystem::MakeLink(const std::string& target, std::string_view dosName) {
  const std::string name(dosName);
  if (int e = Check(FileOpKind::kMakeLink, name)) return e;
  if (writeProtected_) return kWriteProtected;
  std::string path;
  if (int e = Resolve(name, false, path)) return e;
  PowerCutModel* cuts = PowerCuts();
  if (cuts != nullptr) cuts->BeforeEntryChange(path);
  if (::symlink(target.c_str(), path.c_str()) != 0) return errno == EEXIST ? kAccessDenied : DosError(errno);
  if (cuts != nullptr) cuts->AfterMade(path);
  return 0;
}

int FileSystem::ListDirectory(std::string_view dosName, std::vector<std::string>& names) {
  names.clear();
  const std::string name(dosName);
  if (int e = Check(FileOpKind::kList, name)) return e;
  std::string path;
  if (int e = Resolve(name.empty() ? "." : name, true, path)) return e == kFileNotFound ? kPathNotFound : e;
  DIR* d = ::opendir(path.c_str());
  if (d == nullptr) return errno == ENOTDIR ? kPathNotFound : DosError(errno);
  while (dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry != "." && entry != "..") names.push_back(entry);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return 0;
}

bool FileSystem::IsDirectory(std::string_view dosName) const {
  std::string path;
  return Resolve(dosName, true, path) == 0 && IsHostDirectory(path);
}

bool FileSystem::MayChangeEntries() const {
  return ::faccessat(AT_FDCWD, current_.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

unsigned FileSystem::DirectoryMode() const {
  struct stat st;
  return ::stat(current_.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0;
}

int FileSystem::ShareWithDirectoryGroup(std::string_view dosName) {
  const std::string name(dosName);
  if (int e = Check(FileOpKind::kOpen, name)) return e;
  if (writeProtected_) return kWriteProtected;
  std::string path;
  if (int e = Resolve(name, true, path)) return e;
  struct stat directory;
  if (!StatDirectoryOf(path, directory)) return kPathNotFound;
  // Opened without following a link, and looked at through the open file:
  // a name swapped meanwhile for a link to some other file (by an account
  // that may change the directory's names) gives nothing of that file away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? kAccessDenied : DosError(errno);
  struct stat st;
  int e = ::fstat(fd, &st) == 0 ? 0 : DosError(errno);
  if (e == 0 && (!S_ISREG(st.st_mode) || st.st_nlink != 1)) e = kAccessDenied;
  if (e == 0 && st.st_gid != directory.st_gid && ::fchown(fd, static_cast<uid_t>(-1), directory.st_gid) != 0)
    e = DosError(errno);
  if (e == 0 && (st.st_mode & 07777) != kClassFileMode && ::fchmod(fd, kClassFileMode) != 0)
    e = DosError(errno);
  ::close(fd);
  return e;
}

bool FileSystem::IsPlainFile(std::string_view dosName) const {
  std::string path;
  struct stat st;
  return Resolve(dosName, true, path) == 0 && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FileSystem::NameOf(int handle) const {
  auto it = handles_.find(handle);
  return it == handles_.end() ? std::string() : it->second.name;
}

}  // namespace qeb::platform

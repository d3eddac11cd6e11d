// The machine's disk: DOS file semantics on the host's file system.
//
// Every file operation of the program goes through this one seam, so that a
// test can make any of them fail (see FaultHook). Names are DOS names: a
// backslash works as a separator, a leading drive letter and colon is
// dropped, and every path component is looked up without regard to case
// (a data disk may hold "qeb~key.fil" or "QEB~KEY.FIL"). The machine keeps a
// current directory of its own; the host process's directory never changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/power_cut.h"

namespace qeb::platform {

enum class OpenMode {
  kReadWrite,  // an existing file, for reading and writing (Pascal Reset)
  kReadOnly,   // an existing file, only read
  kCreate,     // create or empty a file, for reading and writing (Pascal Rewrite)
  kAppend,     // an existing file or device, writing at its end (Pascal Append)
  kCreateNew,  // a file that does not exist yet, for reading and writing; kAccessDenied
               // when the name is taken, which it never empties
};

// How long a write to a file opened with kAppend (the printer) may wait for
// the device to take data before it fails.
inline constexpr int kDefaultDeviceWriteTimeoutMs = 5000;

enum class FileOpKind {
  kOpen,
  kRead,
  kWrite,
  kSeek,
  kSize,
  kClose,
  kChangeDir,
  kLock,       // taking, changing or dropping an advisory lock
  kSync,       // forcing a file's data to the disk
  kTruncate,   // cutting a file to a size
  kRename,     // giving a file another name, replacing any file of that name
  kRemove,     // deleting a file
  kMakeDir,    // creating a directory
  kRemoveDir,  // deleting an empty directory
  kList,       // reading the names in a directory
  kMakeLink,   // making a symbolic link
};

// Advisory locks on byte ranges of a file, shared among readers and
// exclusive for one writer. They belong to the open file, not to the
// process, so two machines of one process exclude each other as two
// programs do, and a program that dies drops its locks.
enum class LockMode { kUnlock, kShared, kExclusive };

// Sees every write to a file opened for reading and writing (or created)
// before it reaches the disk; the rollback journal saves old images here.
// A non-zero result makes the write fail with that error number.
class WriteJournal {
 public:
  virtual ~WriteJournal() = default;
  virtual int BeforeWrite(int handle, std::int64_t offset, std::size_t count) = 0;
  // A handle written through the journal is about to close.
  virtual int BeforeClose(int handle) = 0;
};

// One file operation as the fault hook sees it.
struct FileOp {
  FileOpKind kind;
  std::string name;     // the DOS name the file was opened by
  std::int64_t number;  // 1-based count of operations since the machine started
};

class FileSystem {
 public:
  // hostDirectory: absolute host path that is current at start.
  explicit FileSystem(std::string hostDirectory);
  // Another view of the same disk, current at hostDirectory: it shares the
  // fault hook and the operation count (so a test can stop a tool that
  // works in several directories after its n-th change) and the disk's
  // settings (write protection, flushes).
  FileSystem(std::string hostDirectory, const FileSystem& sameDisk);
  ~FileSystem();
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  // The current directory, as an absolute host path.
  const std::string& CurrentDirectory() const { return current_; }
  // Changes the current directory; each component is resolved without
  // regard to case. Returns 0 or an I/O error number (3: path not found).
  int ChangeDirectory(std::string_view dosPath);

  // Host path of a DOS name relative to the current directory. With
  // mustExist the file itself must exist (found without regard to case);
  // otherwise only its directory must, and a missing file keeps the case
  // it was given in. Returns 0, 2 (file not found) or 3 (path not found).
  int Resolve(std::string_view dosName, bool mustExist, std::string& hostPath) const;

  // Low-level handle operations. Each returns 0 or an I/O error number.
  int Open(std::string_view dosName, OpenMode mode, int& handle);
  // A handle for writing to a command's standard input (see command_pipe.h),
  // written like a device opened with kAppend and known by name to the fault
  // hook. Its close waits for the command and fails as the command does.
  // title (UTF-8) is the job's title in the command's environment.
  int OpenCommand(const std::string& command, std::string_view name, int& handle,
                  std::string_view title = {});
  int Read(int handle, void* buffer, std::size_t count, std::size_t& got);
  int Write(int handle, const void* buffer, std::size_t count);
  int Seek(int handle, std::int64_t offset);
  int Size(int handle, std::int64_t& size);
  int Close(int handle);
  // Reads at a byte offset without moving the handle's position.
  int ReadAt(int handle, std::int64_t offset, void* buffer, std::size_t count, std::size_t& got);
  // Tries once to set the lock of bytes start .. start + length - 1 to mode;
  // kLockViolation when another open file holds a lock in the way.
  int Lock(int handle, LockMode mode, std::int64_t start, std::int64_t length);
  // A lock of the same kind that belongs to the process instead (a classic
  // POSIX record lock): the system can tell another program which process
  // holds it, as it cannot for the locks above. The process loses it when
  // it closes any handle of the file, so it serves to name a holder, never
  // to exclude one.
  int ProcessLock(int handle, LockMode mode, std::int64_t start, std::int64_t length);
  // The process whose process lock stands in the way of an exclusive lock
  // of those bytes: pid, or 0 when none does (or the system cannot say).
  int ProcessLockHolder(int handle, std::int64_t start, std::int64_t length, long& pid);
  // Makes what was written durable (fdatasync).
  int Sync(int handle);
  int Truncate(int handle, std::int64_t size);
  // Renames a file, replacing a file of the new name at once (the
  // directory holds one of the two at every moment).
  int Rename(std::string_view fromDosName, std::string_view toDosName);
  int Remove(std::string_view dosName);
  // Makes renames and removes in the current directory durable.
  int SyncDirectory();
  // Directories, for the tools that build a data directory. A new
  // directory gets the permissions of the one it is made in, as a new file
  // gets the read and write permissions its directory grants, so that a
  // directory a class shares stays writable by all of it. MakeDirectory
  // fails with kAccessDenied when the name is taken.
  int MakeDirectory(std::string_view dosName);
  // Makes each missing directory of a path, outermost first.
  int MakeDirectories(std::string_view dosPath);
  int RemoveDirectory(std::string_view dosName);  // an empty one
  // Whether this account may make, rename and remove names in the current
  // directory (a class's directory lets its students write the files only).
  bool MayChangeEntries() const;
  // The permission bits of the current directory (set-group-ID and sticky
  // included), 0 when they cannot be read.
  unsigned DirectoryMode() const;
  // A class's file: the plain file dosName gets the group of its directory
  // and read and write for its owner and that group alone. A link, or a
  // file with another name elsewhere (a hard link), is refused with
  // kAccessDenied and left as it is.
  int ShareWithDirectoryGroup(std::string_view dosName);
  // A symbolic link named dosName to the host path target; kAccessDenied
  // when the name is taken.
  int MakeLink(const std::string& target, std::string_view dosName);
  // The names in a directory ("." and ".." left out), sorted.
  int ListDirectory(std::string_view dosName, std::vector<std::string>& names);
  bool IsDirectory(std::string_view dosName) const;
  // A plain file of its own: neither a directory nor a link, nor a device.
  bool IsPlainFile(std::string_view dosName) const;
  // The DOS name a handle was opened by ("" for an unknown handle).
  std::string NameOf(int handle) const;
  int OpenHandleCount() const { return static_cast<int>(handles_.size()); }

  // A write-protected disk: files open only for reading, and creating or
  // writing fails with error 150. The inspector reads data this way, so it
  // can never change what it looks at.
  void SetWriteProtected(bool on) { writeProtected_ = on; }
  bool WriteProtected() const { return writeProtected_; }

  // Tests that stop the machine at every write run many transactions: they
  // may skip the real flushes to the disk (each still passes the fault hook).
  void SetFlushesReachDisk(bool on) { flushesReachDisk_ = on; }

  // While set, writes to files opened for writing pass the journal first.
  void SetWriteJournal(WriteJournal* journal) { journal_ = journal; }
  // The journal's own work on the disk (its file, the old images it reads):
  // while one lives, writes do not pass the journal.
  class JournalWork {
   public:
    explicit JournalWork(FileSystem& fs) : fs_(fs), was_(fs.inJournal_) { fs_.inJournal_ = true; }
    ~JournalWork() { fs_.inJournal_ = was_; }
    JournalWork(const JournalWork&) = delete;
    JournalWork& operator=(const JournalWork&) = delete;

   private:
    FileSystem& fs_;
    bool was_;
  };

  // The print command that the printer name stands for on this machine
  // (the user's QEB_PRINTER); empty: the printer is a file or device.
  void SetPrintCommand(std::string command) { printCommand_ = std::move(command); }
  const std::string& PrintCommand() const { return printCommand_; }

  // A write to a kAppend file (a FIFO or device behind the printer name)
  // fails with kDeviceWriteFault when the device takes no data for this
  // long; a reader that went away fails it at once.
  void SetDeviceWriteTimeout(int milliseconds) { deviceTimeoutMs_ = milliseconds; }

  // Fault injection: called before every operation; a non-zero result makes
  // the operation fail with that error number and do nothing.
  using FaultHook = std::function<int(const FileOp&)>;
  void SetFaultHook(FaultHook hook) { disk_->fault = std::move(hook); }
  // Convenience: operation number n (1-based, counted from now) fails with code.
  void FailOperation(std::int64_t n, int code);

  // Power cuts (see power_cut.h): from now on the disk remembers what it
  // would lose, and CutPower takes it away as the mode says. Every view of
  // the disk shares the model.
  void WatchForPowerCuts() { disk_->powerCut = std::make_shared<PowerCutModel>(); }
  void CutPower(PowerCutMode mode, std::uint32_t seed);
  std::int64_t OperationCount() const { return disk_->operations; }

 private:
  // Lock and ProcessLock: command is the fcntl command that sets the lock.
  int SetLock(int handle, int command, LockMode mode, std::int64_t start, std::int64_t length);

  struct Handle {
    int fd;
    std::string name;
    bool device = false;  // opened with kAppend: writes wait with a time limit
    OpenMode mode = OpenMode::kReadOnly;
    int command = -1;  // the process reading a command's handle, else -1
  };
  // Closes a handle's descriptor and collects its command; 0 or an error number.
  int Release(const Handle& handle) const;
  int WriteToDevice(int fd, const char* bytes, std::size_t count) const;
  int Check(FileOpKind kind, const std::string& name);

  // What every view of one disk shares.
  struct Disk {
    std::int64_t operations = 0;
    FaultHook fault;
    std::shared_ptr<PowerCutModel> powerCut;
  };
  PowerCutModel* PowerCuts() const { return disk_->powerCut.get(); }

  std::string current_;
  std::map<int, Handle> handles_;
  int nextHandle_ = 5;  // 0-4 belong to the standard devices on the old machine
  std::shared_ptr<Disk> disk_;
  bool writeProtected_ = false;
  int deviceTimeoutMs_ = kDefaultDeviceWriteTimeoutMs;
  std::string printCommand_;
  WriteJournal* journal_ = nullptr;
  bool inJournal_ = false;  // the journal's own writes are not journalled
  bool flushesReachDisk_ = true;
};

// Splits a DOS name into components: backslashes and slashes separate, a
// leading "X:" drive is dropped. Exposed for the tools and tests.
std::string NormaliseDosName(std::string_view dosName);

}  // namespace qeb::platform

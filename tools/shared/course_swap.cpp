#include "shared/course_swap.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/io_error.h"
#include "platform/letter_case.h"
#include "storage/directory_lock.h"
#include "storage/rename_manifest.h"

namespace qeb::course {

CourseSwap::CourseSwap(const std::string& target, const platform::FileSystem& disk)
    : fs_(target, disk), dir_(fs_) {}

namespace {

// A file of the system's /proc, whole; "" when it cannot be read.
std::string ProcFile(const std::string& path) {
  platform::FileSystem proc("/");
  int handle = -1;
  if (proc.Open(path, platform::OpenMode::kReadOnly, handle) != 0) return {};
  std::string text;
  char buffer[4096];
  for (std::size_t got = 0; proc.Read(handle, buffer, sizeof buffer, got) == 0 && got > 0;)
    text.append(buffer, got);
  proc.Close(handle);
  return text;
}

// The name the system gives a process ("QEB" for a program started through
// its link), or "" when it cannot be read.
std::string ProcessName(long pid) {
  std::string text = ProcFile("/proc/" + std::to_string(pid) + "/comm");
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Where a program's process runs: on its terminal, or in a browser tab of
// qeb-web, or else under the process that started it; "" when the system
// cannot say.
std::string ProcessPlace(long pid) {
  // "4711 (QEB) S 4700 4711 4700 34817 ...": after the name (which may hold
  // blanks and parentheses), the state, the parent, the group, the session
  // and the terminal's device number.
  const std::string stat = ProcFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name = stat.rfind(')');
  if (name == std::string::npos) return {};
  char state = 0;
  long parent = 0, group = 0, session = 0;
  unsigned long terminal = 0;
  if (std::sscanf(stat.c_str() + name + 1, " %c %ld %ld %ld %lu", &state, &parent, &group, &session,
                  &terminal) != 5)
    return {};
  const std::string parentName = parent > 0 ? ProcessName(parent) : std::string();
  if (parentName == "qeb-web") return "in a browser tab of qeb-web (process " + std::to_string(parent) + ")";
  const unsigned long major = (terminal >> 8) & 0xfff,
                      minor = (terminal & 0xff) | ((terminal >> 12) & 0xfff00);
  if (major >= 136 && major <= 143) return "on /dev/pts/" + std::to_string((major - 136) * 256 + minor);
  if (major == 4 && minor < 64) return "on /dev/tty" + std::to_string(minor);
  if (major == 4) return "on /dev/ttyS" + std::to_string(minor - 64);
  if (parent > 0)
    return "started by " + (parentName.empty() ? std::string("process") : parentName + ", process") + " " +
           std::to_string(parent);
  return {};
}

// Every process that holds the name lock in the same lock file as holder
// does: the system's table of locks lists them ("1: POSIX  ADVISORY  READ
// 4711 08:02:1234567 102 102"), and holder's own line there names the
// file. Only holder when the table cannot be read.
std::vector<long> ProcessesBeside(long holder) {
  struct Entry {
    long pid;
    std::string file;
  };
  std::vector<Entry> entries;
  const std::string table = ProcFile("/proc/locks");
  for (std::size_t from = 0; from < table.size();) {
    std::size_t end = table.find('\n', from);
    if (end == std::string::npos) end = table.size();
    const std::string line = table.substr(from, end - from);
    from = end + 1;
    char kind[16] = "", file[64] = "";
    long pid = 0;
    long long first = 0;
    // A waiting lock has "->" after its number.
    if (line.find("->") != std::string::npos ||
        std::sscanf(line.c_str(), "%*[^:]: %15s %*s %*s %ld %63s %lld", kind, &pid, file, &first) != 4)
      continue;
    if (std::string(kind) == "POSIX" && pid > 0 && first == storage::kNameLockByte)
      entries.push_back({pid, file});
  }
  std::vector<long> pids;
  for (const Entry& mine : entries)
    if (mine.pid == holder)
      for (const Entry& other : entries)
        if (other.file == mine.file) pids.push_back(other.pid);
  if (std::find(pids.begin(), pids.end(), holder) == pids.end()) pids.push_back(holder);
  std::sort(pids.begin(), pids.end());
  pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
  return pids;
}

// Who uses the directory: how many programs the system can name and where
// each runs, else that it cannot name them.
DirectoryInUse InUseBy(storage::DirectoryLock& lock, const std::string& tool) {
  DirectoryInUse inUse;
  const long holder = lock.PresentProcess();
  if (holder <= 0) {
    inUse.message =
        "the data directory is in use by a running qeb program, which the system cannot name (there may be "
        "several)";
  } else {
    for (const long pid : ProcessesBeside(holder))
      inUse.named.push_back({pid, ProcessName(pid), ProcessPlace(pid)});
    const std::size_t n = inUse.named.size();
    inUse.message = "the data directory is in use by " + std::to_string(n) + " running qeb " +
                    (n == 1 ? "program: " : "programs: ") + ProgramList(inUse.named) +
                    " (programs on other machines sharing the directory are not counted)";
  }
  inUse.message += "; end every program that uses it and run " + tool + " again (nothing was changed)";
  return inUse;
}

}  // namespace

std::optional<DirectoryInUse> DirectoryUsers(const std::string& target, const platform::FileSystem& disk,
                                             const std::string& tool) {
  platform::FileSystem probe(target, disk);
  std::string host;
  if (probe.Resolve(storage::kLockFileName, true, host) != 0) return std::nullopt;  // never used yet
  int handle = -1;
  // The presence lock is tried on a lock file opened for writing, as a claim opens it.
  if (probe.Open(storage::kLockFileName, platform::OpenMode::kReadWrite, handle) != 0) return std::nullopt;
  probe.Close(handle);
  storage::DirectoryLock lock(probe);
  if (!lock.OthersPresent()) return std::nullopt;
  return InUseBy(lock, tool);
}

bool CourseSwap::Claim(const std::string& where, Diagnostics& diag, const std::string& tool) {
  if (!dir_.Lock().ClaimSoleUse()) {
    diag.inUse = InUseBy(dir_.Lock(), tool);
    diag.Error({where, 0}, diag.inUse->message);
    return false;
  }
  dir_.Lock().Acquire(platform::LockMode::kExclusive);
  return true;
}

CourseSwap::TransactionClaim CourseSwap::ClaimForTransaction(const std::string& where, std::uint32_t readAt,
                                                             Diagnostics& diag, const std::string& tool) {
  if (!Claim(where, diag, tool)) return TransactionClaim::kInUse;
  if (dir_.Lock().ChangeCount() != readAt) return TransactionClaim::kChanged;
  dir_.Lock().Release();
  return TransactionClaim::kClaimed;
}

int CourseSwap::Replace(const std::string& built, const std::set<std::string>& oldBanks) {
  std::vector<std::string> names;
  if (int e = fs_.ListDirectory("", names)) return e;
  std::map<std::string, std::string> existing;  // upper-case name -> name as on the disk
  for (const std::string& name : names) existing[platform::UpperLetters(name)] = name;
  std::vector<std::string> builtNames;
  if (int e = fs_.ListDirectory(built, builtNames)) return e;
  // The new files come into the directory under temporary names first, so
  // that the renames of the manifest stay inside one directory.
  storage::RenamePlan plan;
  std::set<std::string> written;
  int n = 0;
  for (const std::string& name : builtNames) {
    const std::string temporary = storage::TemporaryName(n++);
    plan.staging.emplace_back(built + "/" + name, temporary);
    const auto old = existing.find(platform::UpperLetters(name));
    plan.renames.emplace_back(temporary, old != existing.end() ? old->second : name);
    written.insert(platform::UpperLetters(name));
  }
  for (const std::string& bank : oldBanks)
    if (!written.count(bank))
      if (auto old = existing.find(bank); old != existing.end()) plan.removals.push_back(old->second);
  const int e = storage::CommitRenames(fs_, plan);
  dir_.Lock().AdvanceChangeCount();
  return e;
}

}  // namespace qeb::course

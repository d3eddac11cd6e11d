/*
 * Wraps POSIX calls: lstat mapped to I/O error numbers, a write check for the effective user, and
 * that user's id and home directory.
 */
#include "platform/path_status.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/io_error.h"

namespace qeb::platform {

int ReadPathStatus(const std::string& hostPath, PathStatus& status) {
  struct stat st {};
  // ENOENT gives 2 and ENOTDIR gives 3; any other failure is reported as access denied (5).
  if (::lstat(hostPath.c_str(), &st) != 0) {
    if (errno == ENOENT) return kFileNotFound;
    if (errno == ENOTDIR) return kPathNotFound;
    return kAccessDenied;
  }
  status.isDirectory = S_ISDIR(st.st_mode);
  status.isLink = S_ISLNK(st.st_mode);
  status.isPlainFile = S_ISREG(st.st_mode);
  status.owner = st.st_uid;
  status.group = st.st_gid;
  // The mask drops the file-type bits and keeps permission, set-ID and sticky bits.
  status.mode = st.st_mode & 07777;
  return 0;
}

bool WritableByThisAccount(const std::string& hostPath) {
  // AT_EACCESS makes the check use the effective ids rather than the real ones.
  return ::faccessat(AT_FDCWD, hostPath.c_str(), W_OK, AT_EACCESS) == 0;
}

unsigned EffectiveUser() {
  return ::geteuid();
}

std::string HomeOfEffectiveUser() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // Any lookup failure gives an empty home rather than an error.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr)
    return {};
  return found->pw_dir;
}

}  // namespace qeb::platform

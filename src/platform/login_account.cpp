/*
 * Looks up the name of the real user id in the user database and falls back to the id as decimal
 * text.
 */
#include "platform/login_account.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace qeb::platform {

std::string LoginAccount() {
  const uid_t uid = ::getuid();
  // sysconf may report no limit (-1), and a fixed 16384-byte buffer is used then; an empty name
  // counts as no entry.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && found->pw_name[0] != '\0')
    return found->pw_name;
  return std::to_string(uid);
}

}  // namespace qeb::platform

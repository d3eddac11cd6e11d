// Who owns a path on the host and who may change it: what a server checks
// before it trusts a file to stay what it was (the program it runs, the
// directory it serves).
#pragma once

#include <string>

namespace qeb::platform {

struct PathStatus {
  bool isDirectory = false;
  bool isLink = false;  // described itself, not what it points to
  bool isPlainFile = false;
  unsigned owner = 0;  // user id
  unsigned group = 0;  // group id
  unsigned mode = 0;   // permission bits, set-ID and sticky bits included

  // Whether accounts besides the owner (its group, or anyone) may write it.
  bool WritableByOthers() const { return (mode & 022) != 0; }
  // A sticky directory lets only an entry's owner, its own owner and root
  // remove or rename the entry.
  bool Sticky() const { return (mode & 01000) != 0; }
};

// The status of hostPath itself (a link is not followed). 0, or an I/O
// error number (2: not there).
int ReadPathStatus(const std::string& hostPath, PathStatus& status);

// Whether this process's account may write the file hostPath names (a link
// is followed), as the system decides it for the effective user.
bool WritableByThisAccount(const std::string& hostPath);

// The effective user id, and the home directory the user database gives it
// (empty when it gives none).
unsigned EffectiveUser();
std::string HomeOfEffectiveUser();

}  // namespace qeb::platform

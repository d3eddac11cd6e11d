// Whether anyone but the administrator can choose what qeb-web runs. The
// program is found once, at start; it must then stay what it was, so no
// account but root and qeb-web's own may be able to replace it: neither the
// file nor any folder above it. A sticky folder (such as /tmp) lets only
// an entry's owner, the folder's owner and root remove or rename the entry,
// so it guards the entries that root or qeb-web's account owns.
#pragma once

#include <optional>
#include <string>

namespace qeb::web {

// program: absolute, without links (as std::filesystem::canonical gives
// it). account: qeb-web's effective user. The one line that says which
// path another account could use to replace the program and how to close
// it, or none when only root and account can.
std::optional<std::string> ProgramReplaceable(const std::string& program, unsigned account);

}  // namespace qeb::web

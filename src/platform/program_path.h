// ParamStr(0): the absolute path the program was started by. Symbolic
// links are kept, so that a link named QEB in a data directory leads the
// program to that directory.
#pragma once

#include <string>
#include <string_view>

namespace qeb::platform {

// argv0 as the shell passed it; a name without a slash is looked up in
// searchPath (colon-separated, like PATH). "." and ".." are folded
// lexically, never through the file system.
std::string ProgramPath(std::string_view argv0, std::string_view currentDirectory,
                        std::string_view searchPath);

// Folds "." and ".." and repeated slashes of an absolute path.
std::string LexicallyNormal(std::string_view absolutePath);

}  // namespace qeb::platform

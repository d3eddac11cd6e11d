// What qeb-web checks in the data directory before it serves: what would
// stop every tab's program (a refusal to start, one line), and what leaves
// the directory open to change by other accounts (a warning, one line each).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qeb::web {

// Why the program cannot run on dataDir, or none: QEB there is a directory;
// a name that is QEB in another case (names are found without regard to
// case) stands where the link goes; a file there that this account cannot
// write (the program opens every data file for writing).
std::optional<std::string> DataDirRefusal(const std::string& dataDir);

// One line each: dataDir can be written by accounts besides its owner (who
// could then replace the link QEB that console students start); the file
// the link leads to can be written by other accounts; the link leads
// nowhere. program: what the tabs run.
std::vector<std::string> DataDirWarnings(const std::string& dataDir, const std::string& program);

}  // namespace qeb::web

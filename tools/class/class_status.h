// qeb-class status: what a teacher needs to know before a new term. How
// many students and saved tests, how full the students' files are, when the
// oldest and newest saved tests were taken (where the details file knows),
// whether programs have the directory open, and whether a write or a
// course replacement was left unfinished. It reads and changes nothing.
#pragma once

#include <ostream>
#include <string>

namespace qeb::class_tool {

// Returns the tool's exit code.
int ShowStatus(const std::string& dataDir, std::ostream& out, std::ostream& err);

}  // namespace qeb::class_tool

// The exit codes every data-directory tool shares, so that scripts can tell
// a finding from a usage mistake and from data that cannot be read.
#pragma once

namespace qeb::course {

inline constexpr int kExitOk = 0;
inline constexpr int kExitProblems = 1;  // something asked for is not there, or the data has problems
inline constexpr int kExitUsage = 2;
inline constexpr int kExitDataError = 3;  // the data cannot be read

}  // namespace qeb::course

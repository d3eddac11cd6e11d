// The students' chains of response records, as qeb-dump check sees them:
// every chain walks from its student's FirstResponse to LastResponse
// through records of that student, and every response record lies in
// exactly one chain.
#pragma once

#include <string>
#include <vector>

#include "shared/data_dir.h"

namespace qeb::dump {

// One line per problem found; missing files hold nothing to check.
std::vector<std::string> CheckResponseChains(course::DataDir& data);

}  // namespace qeb::dump

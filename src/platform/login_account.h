// The login account the program runs under, as the host names it: stamped
// on every saved test, so that a teacher can see which account saved a
// test under a student's name.
#pragma once

#include <string>

namespace qeb::platform {

// The account's name from the user database; the numeric user id as text
// when the database has no entry for it.
std::string LoginAccount();

}  // namespace qeb::platform

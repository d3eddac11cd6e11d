// The test list: once a student has signed on, the tests on the data disk
// in one to three course menus, from which the student picks a test, goes
// back to sign-on, or quits.
#pragma once

#include <string_view>

#include "taking/test_session.h"

namespace qeb::taking {

inline constexpr std::string_view kLoadingTests = "Please wait. Loading available tests ...";
inline constexpr std::string_view kLoadingTest = "Please wait. Loading test ...";
inline constexpr std::string_view kMakeSelection = "Please make a selection and press RETURN.";

// Returns when the student chooses Sign-on, declines to be added, or no
// test is found (LastKey is ESC when the add question was answered with
// ESC); Quit ends the program.
void TestList(const TestSession& t);

}  // namespace qeb::taking

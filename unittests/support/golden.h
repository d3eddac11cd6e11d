// Golden screens: a screen is compared, in its text form, with a kept file
// unittests/golden/<name>.screen. With QEB_UPDATE_GOLDEN=1 in the
// environment the file is (re)written from the screen instead.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"

namespace qeb::support {

// Compares the screen with the golden file `name` (subfolders allowed).
void ExpectScreen(const platform::ScreenImage& image, const std::string& goldenName);

// The comparison itself, for any text and folder: a missing file fails with
// a hint, update rewrites the file and succeeds.
::testing::AssertionResult MatchesGolden(const std::string& actual, const std::string& directory,
                                         const std::string& goldenName, bool update);

}  // namespace qeb::support

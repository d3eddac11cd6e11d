// Questions in the Aiken format, as many quiz systems export them:
//
//   Question text (one line or several, empty lines allowed)
//   A. choice            (or "A) choice"; up to J)
//      indented continuation of the choice
//   B. choice
//   ANSWER: B
//   KEY: geo-rivers-3    (optional: the item key)
//   NOTE: text           (optional: the item's third line)
//
// Questions are separated by empty lines or simply follow the ANSWER line.
#pragma once

#include <string_view>
#include <vector>

#include "shared/course_model.h"
#include "shared/diagnostics.h"

namespace qeb::course {

// Reads the questions of one file; problems go to diag with fileName:line.
std::vector<Question> ReadAiken(std::string_view content, const std::string& fileName, Diagnostics& diag);

// True for "X. text" / "X) text" / a bare "X." with X a capital letter.
bool LooksLikeChoice(std::string_view text);

}  // namespace qeb::course

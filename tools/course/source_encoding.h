// The encoding of a course source file. Teachers' editors save text as
// UTF-8 (with or without a byte-order mark), or as UTF-16 (Windows'
// "Unicode"); the compiler reads those, and stops on anything else with
// one message for the file that says how to save it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shared/diagnostics.h"

namespace qeb::course {

// The file's text as UTF-8 without a byte-order mark. A UTF-16 file is
// known by its byte-order mark, or without one by the zero bytes of its
// first characters. nullopt, with one error naming the file and the first
// line that is not valid text, otherwise.
std::optional<std::string> SourceTextAsUtf8(std::string_view bytes, const std::string& fileName,
                                            Diagnostics& diag);

}  // namespace qeb::course

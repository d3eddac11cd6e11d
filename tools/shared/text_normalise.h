// Turns an author's UTF-8 text into the code page 437 bytes the program
// shows: typographic quotes, dashes, ellipses and special blanks become
// their plain forms, letters that code page 437 has stay, and anything else
// is refused with the file and line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/course_model.h"
#include "shared/diagnostics.h"

namespace qeb::course {

// One line: tabs at the start become three blanks each, other tabs one
// blank; trailing blanks go. nullopt (and an error) when a character has no
// code page 437 form that can be shown.
std::optional<std::string> NormaliseLine(std::string_view utf8, const SourcePlace& place, Diagnostics& diag);

// Splits a file's text into lines: CR LF, LF and a lone CR end a line, a
// byte-order mark at the start is dropped, and a last line without its end
// counts as a line.
std::vector<std::string> SplitLines(std::string_view content);

// Normalises every line of a multi-line text; lines that fail are skipped
// (their errors are in diag). firstLine is the source line of the first one.
std::vector<SourceLine> NormaliseText(std::string_view utf8, const SourcePlace& firstLine, Diagnostics& diag);

std::string TrimRight(std::string_view text);
std::string TrimLeft(std::string_view text);

}  // namespace qeb::course

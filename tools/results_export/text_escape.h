// Text from the data files (names, titles, keys) is outside input: every
// output format gets it quoted so that no value can break the format or
// be taken for something else.
#pragma once

#include <string>
#include <string_view>

namespace qeb::results_export {

// One CSV field (RFC 4180): quoted when it holds a comma, a quote or a line
// break, quotes doubled. A text a spreadsheet would run as a formula (it
// begins with = + - @, a tab or a carriage return) gets a leading
// apostrophe, so that opening the file never runs anything.
std::string CsvField(std::string_view text);

// A JSON string literal, quotes included.
std::string JsonString(std::string_view text);

// Text for HTML content and attribute values.
std::string HtmlText(std::string_view text);

// Text the host wrote (a login account) as valid UTF-8: each byte that
// starts no character becomes U+FFFD, so that no output format breaks.
std::string HostText(std::string_view text);

}  // namespace qeb::results_export

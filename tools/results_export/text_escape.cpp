/*
 * Quotes outside text for each output format: CSV fields, JSON string literals and HTML text, and
 * host text made valid UTF-8 by replacing each byte that begins no character.
 */
#include "text_escape.h"

#include <cstdio>

#include "platform/cp437.h"

namespace qeb::results_export {

std::string CsvField(std::string_view text) {
  std::string value;
  // The apostrophe goes in before the quoting test, so =1,2 comes out as '=1,2 inside quotes, and
  // a leading carriage return is both marked and quoted.
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) value = "'";
  value += text;
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (const char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string HtmlText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace qeb::results_export

namespace qeb::results_export {

std::string HostText(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t from = pos;
    if (platform::DecodeUtf8(text, pos)) {
      out += text.substr(from, pos - from);
    } else {
      out += "\uFFFD";
      // Whatever the decoder left in pos, the scan resumes one byte past the bad one, so each
      // invalid byte yields exactly one U+FFFD.
      pos = from + 1;
    }
  }
  return out;
}

}  // namespace qeb::results_export

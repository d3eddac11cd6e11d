/*
 * Turns a source file's bytes into UTF-8 text. UTF-16 is recognised first by its byte-order mark,
 * then by the zero-byte pattern of its first characters, and decoded with surrogate pairs.
 * Otherwise the bytes must be UTF-8, with an optional mark removed, and are validated to the end.
 * A failure gives one error naming the file and the line of the first bad byte.
 */
#include "course/source_encoding.h"

#include <algorithm>
#include <cstdint>

#include "platform/cp437.h"

namespace qeb::course {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";
constexpr const char* kSaveAsUtf8 =
    "; save it as UTF-8 (in the editor: Save As, encoding UTF-8) and compile again";

// The line of a text that holds the byte at offset, counting line feeds.
int LineAt(std::string_view text, std::size_t offset) {
  return 1 +
         static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// UTF-16 without a byte-order mark: in its first characters (plain text is
// mostly ASCII) every other byte is zero.
std::optional<bool> Utf16ByZeros(std::string_view bytes) {
  // Fewer than 4 bytes, or an odd count, is never taken as UTF-16 by zeros.
  if (bytes.size() < 4 || bytes.size() % 2 != 0) return std::nullopt;
  // Only the first 64 bytes (32 units) are looked at. Each unit must have exactly one zero byte,
  // on the same side every time, so one non-ASCII character in that window prevents the guess.
  // "A\0B\0" is little-endian and returns false.
  const std::size_t look = std::min<std::size_t>(bytes.size(), 64);
  bool little = true, big = true;
  for (std::size_t i = 0; i + 1 < look; i += 2) {
    little = little && bytes[i] != 0 && bytes[i + 1] == 0;
    big = big && bytes[i] == 0 && bytes[i + 1] != 0;
  }
  // The result says whether the text is big-endian; nullopt means it does not look like UTF-16.
  if (little) return false;
  if (big) return true;
  return std::nullopt;
}

std::optional<std::string> FromUtf16(std::string_view bytes, bool bigEndian, const std::string& fileName,
                                     Diagnostics& diag) {
  std::string out;
  int line = 1;
  auto unit = [&](std::size_t at) {
    const auto first = static_cast<std::uint8_t>(bytes[at]);
    const auto second = static_cast<std::uint8_t>(bytes[at + 1]);
    return static_cast<char32_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
  };
  for (std::size_t at = 0; at < bytes.size(); at += 2) {
    // A final odd byte cannot form a unit.
    if (at + 1 >= bytes.size()) {
      diag.Error({fileName, line},
                 "the file is UTF-16 but ends in the middle of a character" + std::string(kSaveAsUtf8));
      return std::nullopt;
    }
    char32_t cp = unit(at);
    // A high surrogate followed by a low one forms one code point. For D83D DE00: 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF && at + 3 < bytes.size() && unit(at + 2) >= 0xDC00 &&
        unit(at + 2) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
      at += 2;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      diag.Error({fileName, line},
                 "the file is UTF-16 but this line holds half of a character" + std::string(kSaveAsUtf8));
      return std::nullopt;
    }
    // Line feeds are counted so that later errors can name their line.
    if (cp == '\n') ++line;
    platform::AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace

std::optional<std::string> SourceTextAsUtf8(std::string_view bytes, const std::string& fileName,
                                            Diagnostics& diag) {
  // The mark's two bytes are skipped before decoding.
  if (bytes.substr(0, 2) == kUtf16LittleMark) return FromUtf16(bytes.substr(2), false, fileName, diag);
  if (bytes.substr(0, 2) == kUtf16BigMark) return FromUtf16(bytes.substr(2), true, fileName, diag);
  if (const auto big = Utf16ByZeros(bytes)) return FromUtf16(bytes, *big, fileName, diag);
  // The mark holds no line feed, so line numbers counted after removing it are unchanged.
  if (bytes.substr(0, 3) == kUtf8Mark) bytes.remove_prefix(3);
  for (std::size_t pos = 0; pos < bytes.size();) {
    // The loop has no step of its own: DecodeUtf8 moves pos past each character it accepts.
    if (!platform::DecodeUtf8(bytes, pos)) {
      // A file saved in a code page of its own (Windows-1252, Latin-1, ...):
      // its bytes cannot be told apart for sure, so no guess is made.
      diag.Error(
          {fileName, LineAt(bytes, pos)},
          "the file is not UTF-8 (this is its first line that is not), perhaps saved as Windows-1252 or "
          "Latin-1" +
              std::string(kSaveAsUtf8));
      return std::nullopt;
    }
  }
  return std::string(bytes);
}

}  // namespace qeb::course

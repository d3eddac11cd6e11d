// Code page 437, the PC's character set, and its Unicode equivalents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qeb::platform {

// The Unicode code point shown for a code page 437 byte (the graphic
// glyphs of 1-31 and 127 included; 0 shows as a blank).
char32_t Cp437ToUnicode(std::uint8_t byte);
// The byte for a code point, when code page 437 has it.
std::optional<std::uint8_t> UnicodeToCp437(char32_t cp);

void AppendUtf8(std::string& out, char32_t cp);
// The code point starting at pos, which moves past it; nullopt (pos kept)
// for a malformed, overlong or cut-short sequence.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos);
// Bytes as UTF-8, every byte as its glyph.
std::string Cp437ToUtf8(std::string_view bytes);
// Printed text as UTF-8: the controls a printout holds (tab, line feed,
// form feed, carriage return) stay what they are, every other byte becomes
// its glyph.
std::string PrintedCp437ToUtf8(std::string_view bytes);

// The code page's letters beyond A to Z (accented Latin letters, the
// sharp s, the Greek letters). Eight of them come in both cases: for those
// the capital (é and É give É, ü and Ü give Ü, and so on for Ö, Ä, Ñ, Ç,
// Å, Æ); nullopt for every other byte.
bool IsCp437AccentedLetter(std::uint8_t byte);
std::optional<std::uint8_t> Cp437Capital(std::uint8_t byte);

// The inspector's text form: bytes 128-255 as their characters, bytes below
// 32 and 127 as \xNN, a backslash as \\. Escaped text reads back the same way.
std::string EscapeCp437(std::string_view bytes);
// The reverse; nullopt when the text holds a character code page 437 lacks
// or a malformed escape.
std::optional<std::string> UnescapeToCp437(std::string_view utf8);

}  // namespace qeb::platform

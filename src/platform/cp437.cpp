/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8. The two glyph tables drive
 * both directions: Cp437ToUnicode indexes them, UnicodeToCp437 searches them. The string functions
 * build on these: Cp437ToUtf8 and PrintedCp437ToUtf8 encode each byte, while EscapeCp437 and
 * UnescapeToCp437 give a text form whose escapes and glyphs read back to the same bytes.
 */
#include "platform/cp437.h"

#include <array>

namespace qeb::platform {

namespace {

// Glyphs of the control codes 0-31 as the PC's screen shows them (0 as a blank).
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char32_t kHouse = 0x2302;  // byte 127

constexpr std::array<char32_t, 128> kHighGlyphs = {
    // 0x80
    0x00C7,
    0x00FC,
    0x00E9,
    0x00E2,
    0x00E4,
    0x00E0,
    0x00E5,
    0x00E7,
    0x00EA,
    0x00EB,
    0x00E8,
    0x00EF,
    0x00EE,
    0x00EC,
    0x00C4,
    0x00C5,
    // 0x90
    0x00C9,
    0x00E6,
    0x00C6,
    0x00F4,
    0x00F6,
    0x00F2,
    0x00FB,
    0x00F9,
    0x00FF,
    0x00D6,
    0x00DC,
    0x00A2,
    0x00A3,
    0x00A5,
    0x20A7,
    0x0192,
    // 0xA0
    0x00E1,
    0x00ED,
    0x00F3,
    0x00FA,
    0x00F1,
    0x00D1,
    0x00AA,
    0x00BA,
    0x00BF,
    0x2310,
    0x00AC,
    0x00BD,
    0x00BC,
    0x00A1,
    0x00AB,
    0x00BB,
    // 0xB0
    0x2591,
    0x2592,
    0x2593,
    0x2502,
    0x2524,
    0x2561,
    0x2562,
    0x2556,
    0x2555,
    0x2563,
    0x2551,
    0x2557,
    0x255D,
    0x255C,
    0x255B,
    0x2510,
    // 0xC0
    0x2514,
    0x2534,
    0x252C,
    0x251C,
    0x2500,
    0x253C,
    0x255E,
    0x255F,
    0x255A,
    0x2554,
    0x2569,
    0x2566,
    0x2560,
    0x2550,
    0x256C,
    0x2567,
    // 0xD0
    0x2568,
    0x2564,
    0x2565,
    0x2559,
    0x2558,
    0x2552,
    0x2553,
    0x256B,
    0x256A,
    0x2518,
    0x250C,
    0x2588,
    0x2584,
    0x258C,
    0x2590,
    0x2580,
    // 0xE0
    0x03B1,
    0x00DF,
    0x0393,
    0x03C0,
    0x03A3,
    0x03C3,
    0x00B5,
    0x03C4,
    0x03A6,
    0x0398,
    0x03A9,
    0x03B4,
    0x221E,
    0x03C6,
    0x03B5,
    0x2229,
    // 0xF0
    0x2261,
    0x00B1,
    0x2265,
    0x2264,
    0x2320,
    0x2321,
    0x00F7,
    0x2248,
    0x00B0,
    0x2219,
    0x00B7,
    0x221A,
    0x207F,
    0x00B2,
    0x25A0,
    0x00A0,
};

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Returns -1 for anything that is not a hex digit, which UnescapeToCp437 turns into a refused
// escape; both letter cases are taken.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) {
  // Bytes 32 to 126 map to themselves; only 0-31, 127 and 128-255 need a table.
  if (byte < 32) return kLowGlyphs[byte];
  if (byte < 127) return byte;
  if (byte == 127) return kHouse;
  return kHighGlyphs[byte - 128];
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t cp) {
  // Printable ASCII is checked first, so a space maps to byte 32 although kLowGlyphs[0] is also a
  // blank; the search below starts at 1 for the same reason, so byte 0 is never produced.
  if (cp >= 0x20 && cp < 0x7F) return static_cast<std::uint8_t>(cp);
  if (cp == kHouse) return std::uint8_t{127};
  for (int i = 1; i < 32; ++i) {
    if (kLowGlyphs[i] == cp) return static_cast<std::uint8_t>(i);
  }
  for (int i = 0; i < 128; ++i) {
    if (kHighGlyphs[i] == cp) return static_cast<std::uint8_t>(128 + i);
  }
  if (cp == 0x03B2) return std::uint8_t{0xE1};  // beta is written with the sharp s
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // e.g. 0xE9 is below 0x800, giving two bytes: 0xC0 | (0xE9 >> 6) = 0xC3 and 0x80 | (0xE9 & 0x3F)
  // = 0xA9.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[pos]);
  // extra counts the continuation bytes the lead byte promises; minimum is the smallest code point
  // needing that many, used below to reject overlong forms.
  int extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, minimum = 0x10000;
  } else {
    // A continuation byte, or a lead of 0xF8 and above, cannot start a character.
    return std::nullopt;
  }
  // pos + extra is the index of the last continuation byte and must lie inside the text: a 3-byte
  // sequence at pos 5 needs a size of at least 8.
  if (pos + extra >= text.size()) return std::nullopt;  // cut short
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are not characters.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  // pos moves only once the whole sequence is valid, so each failure leaves it where it was.
  pos += extra + 1;
  return cp;
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(b)));
  return out;
}

std::string PrintedCp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) {
    // These four controls stay controls so that the printout's layout survives; every other
    // control code becomes its glyph, as in Cp437ToUtf8.
    if (b == '\t' || b == '\n' || b == '\f' || b == '\r') {
      out.push_back(b);
    } else {
      AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(b)));
    }
  }
  return out;
}

std::string EscapeCp437(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    // The backslash is escaped first so that a literal backslash can never be read back as the
    // start of \x.
    if (b == '\\') {
      out += "\\\\";
    } else if (b < 32 || b == 127) {
      // e.g. byte 27 becomes \x1B: 27 >> 4 = 1 and 27 & 0x0F = 11, the digit B.
      out += "\\x";
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 0x0F];
    } else if (b < 127) {
      out += static_cast<char>(b);
    } else {
      AppendUtf8(out, Cp437ToUnicode(b));
    }
  }
  return out;
}

std::optional<std::string> UnescapeToCp437(std::string_view utf8) {
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    if (utf8[pos] == '\\') {
      // A doubled backslash is one literal backslash; any other backslash must begin a \x escape
      // with two hex digits, else the whole text is refused.
      if (pos + 1 < utf8.size() && utf8[pos + 1] == '\\') {
        out += '\\';
        pos += 2;
        continue;
      }
      // pos + 3 < size makes sure both digits exist; e.g. \x1b gives 1 * 16 + 11 = 27. Any byte
      // 0-255 can be written this way, even one that has a glyph.
      if (pos + 3 < utf8.size() && (utf8[pos + 1] == 'x' || utf8[pos + 1] == 'X')) {
        const int high = HexValue(utf8[pos + 2]);
        const int low = HexValue(utf8[pos + 3]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        pos += 4;
        continue;
      }
      return std::nullopt;
    }
    // Anything else is one UTF-8 character that must be well formed and have a code page 437 byte;
    // one failure refuses the whole text.
    const std::optional<char32_t> cp = DecodeUtf8(utf8, pos);
    if (!cp) return std::nullopt;
    const std::optional<std::uint8_t> byte = UnicodeToCp437(*cp);
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

bool IsCp437AccentedLetter(std::uint8_t byte) {
  return (byte >= 0x80 && byte <= 0x9A) || (byte >= 0xA0 && byte <= 0xA5) || (byte >= 0xE0 && byte <= 0xEB) ||
         byte == 0xED || byte == 0xEE;
}

std::optional<std::uint8_t> Cp437Capital(std::uint8_t byte) {
  // Small letter, capital: ç Ç, ü Ü, é É, ä Ä, å Å, æ Æ, ö Ö, ñ Ñ.
  static constexpr std::uint8_t kPairs[][2] = {{0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
                                               {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
  // A capital matches its own pair too and so maps to itself: 0x82 and 0x90 both give 0x90.
  for (const auto& pair : kPairs)
    if (byte == pair[0] || byte == pair[1]) return pair[1];
  return std::nullopt;
}

}  // namespace qeb::platform

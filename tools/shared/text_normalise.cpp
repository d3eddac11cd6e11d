/*
 * Converts author text line by line. SplitLines cuts the file into lines, and NormaliseLine
 * decodes each line's UTF-8, maps typographic characters through PlainForm, converts the rest to
 * code page 437 bytes and trims the end. NormaliseText ties the two together and advances the
 * source line. The first character that cannot be shown ends its line with an error in diag.
 */
#include "shared/text_normalise.h"

#include "platform/cp437.h"

namespace qeb::course {

namespace {

// The plain form of a typographic character; nullopt when it has none here.
std::optional<std::string_view> PlainForm(char32_t cp) {
  // Code points that map to an empty string are dropped from the line entirely.
  switch (cp) {
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
    case 0x02BC: return "'";
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2033:
    case 0x00AB:
    case 0x00BB: return "\"";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212: return "-";
    case 0x2026: return "...";
    case 0x00A0:
    case 0x2002:
    case 0x2003:
    case 0x2007:
    case 0x2009:
    case 0x200A:
    case 0x202F: return " ";
    case 0x00AD:
    case 0x200B:
    case 0x200C:
    case 0x200D:
    case 0x2060:
    case 0xFEFF: return "";
    case 0x2022: return "*";
    default: return std::nullopt;
  }
}

std::string Hex(char32_t cp) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (int shift = 16; shift >= 0; shift -= 4)
    if (shift < 16 || (cp >> 16) != 0) out.push_back(kDigits[(cp >> shift) & 0xF]);
  return "U+" + out;
}

}  // namespace

std::string TrimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return std::string(text.substr(0, end));
}

std::string TrimLeft(std::string_view text) {
  std::size_t from = 0;
  while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
  return std::string(text.substr(from));
}

std::optional<std::string> NormaliseLine(std::string_view utf8, const SourcePlace& place, Diagnostics& diag) {
  std::string out;
  // Stays true while only blanks and tabs have been seen. Tabs skip the update below, so a tab
  // never ends the leading run.
  bool leading = true;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> cp = platform::DecodeUtf8(utf8, pos);
    if (!cp) {
      diag.Error(place, "the text is not valid UTF-8 at byte " + std::to_string(pos + 1));
      return std::nullopt;
    }
    if (*cp == '\t') {
      // For example, "\t\tx" becomes six blanks, then x, while "a\tb" becomes "a b".
      out += leading ? "   " : " ";
      continue;
    }
    if (*cp != ' ') leading = false;
    if (const auto plain = PlainForm(*cp)) {
      out += *plain;
      continue;
    }
    const std::optional<std::uint8_t> byte = platform::UnicodeToCp437(*cp);
    // Control characters would move the cursor or ring the bell instead of showing.
    if (!byte || *byte < 32 || *byte == 127) {
      std::string shown;
      platform::AppendUtf8(shown, *cp);
      // The character itself is quoted only from code 32 up, so a control character is named by
      // its number alone.
      diag.Error(place, "the character " + Hex(*cp) + (*cp >= 32 ? " \"" + shown + "\"" : std::string()) +
                            " has no form the program can show (code page 437)");
      return std::nullopt;
    }
    out.push_back(static_cast<char>(*byte));
  }
  // Trailing blanks are trimmed after mapping, so blanks that came from tabs or special blank
  // characters go too.
  return TrimRight(out);
}

std::vector<std::string> SplitLines(std::string_view content) {
  // A byte-order mark is dropped only at the very start of the content.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // A CR directly followed by LF is one line end, so "a\r\nb" gives two lines, not three.
      if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  // A trailing partial line is kept, but a final line end adds no empty line: "a\n" gives one
  // line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<SourceLine> NormaliseText(std::string_view utf8, const SourcePlace& firstLine,
                                      Diagnostics& diag) {
  std::vector<SourceLine> out;
  SourcePlace place = firstLine;
  for (const std::string& raw : SplitLines(utf8)) {
    if (auto text = NormaliseLine(raw, place, diag)) out.push_back({*text, place});
    if (place.line > 0) ++place.line;
  }
  return out;
}

}  // namespace qeb::course

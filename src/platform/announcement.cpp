/*
 * Builds the announcement in two passes: first code page 437 to UTF-8 with control bytes dropped,
 * then percent-escaping of the UTF-8.
 */
#include "platform/announcement.h"

#include "platform/cp437.h"

namespace qeb::platform {

std::string AnnouncementSequence(std::string_view cp437Text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string utf8;
  for (char byte : cp437Text) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7F) continue;
    AppendUtf8(utf8, Cp437ToUnicode(code));
  }
  std::string sequence = "\x1b]" + std::to_string(kAnnouncementOsc) + ";";
  for (char byte : utf8) {
    const auto code = static_cast<unsigned char>(byte);
    // A '%' becomes "%25", and each byte of a multi-byte UTF-8 character is escaped on its own.
    if (code >= 0x20 && code < 0x7F && code != '%') {
      sequence += byte;
    } else {
      sequence += '%';
      sequence += kHex[code >> 4];
      sequence += kHex[code & 0x0F];
    }
  }
  return sequence + "\x1b\\";
}

}  // namespace qeb::platform

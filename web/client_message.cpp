#include "client_message.h"

#include <cstdint>

namespace qeb::web {

bool IsUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07;
    } else {
      return false;
    }
    if (bytes.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    constexpr std::uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

ClientMessage ReadClientMessage(std::string_view frame, bool text) {
  ClientMessage message;
  if (!text) {
    message.refusal = "The page sent something that is not a key.";
  } else if (frame.size() > kMaxClientMessage) {
    message.refusal = "The page sent too much at once.";
  } else if (!IsUtf8(frame)) {
    message.refusal = "The page sent something that is not a key.";
  } else {
    message.accepted = true;
    message.keys.assign(frame);
  }
  return message;
}

}  // namespace qeb::web

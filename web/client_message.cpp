/*
 * Turns one page message into keys to type, a notice, or a refusal, checking its kind first, then
 * its length, then its UTF-8.
 */
#include "client_message.h"

#include "platform/cp437.h"

namespace qeb::web {

bool IsUtf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size())
    if (!platform::DecodeUtf8(bytes, pos)) return false;
  return true;
}

ClientMessage ReadClientMessage(std::string_view frame, bool text) {
  ClientMessage message;
  if (!text) {
    message.refusal = "The page sent something that is not a key.";
  } else if (frame.size() > kMaxClientMessage) {
    message.notice = kInputTooLong;
  } else if (!IsUtf8(frame)) {
    message.refusal = "The page sent something that is not a key.";
  } else {
    message.accepted = true;
    message.keys.assign(frame);
  }
  return message;
}

}  // namespace qeb::web

// What the page sends: the keys the student types, as xterm.js gives them
// (UTF-8 text, escape sequences for the cursor and function keys), one text
// message at a time. Anything else ends the session.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qeb::web {

// A student types a key at a time; a paste of a name is a few dozen bytes.
// A longer message is no student's.
inline constexpr std::size_t kMaxClientMessage = 4096;

struct ClientMessage {
  bool accepted = false;
  std::string keys;     // the bytes for the program's terminal
  std::string refusal;  // why the session ends, when not accepted
};

// frame: the message's payload; text: whether it came as a text message.
ClientMessage ReadClientMessage(std::string_view frame, bool text);

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates, at
// most U+10FFFF).
bool IsUtf8(std::string_view bytes);

}  // namespace qeb::web

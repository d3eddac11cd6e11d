// What the page sends: the keys the student types, as xterm.js gives them
// (UTF-8 text, escape sequences for the cursor and function keys), one text
// message at a time. A text too long to be typed (a paste) is not typed,
// and the page is told; anything else ends the session.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qeb::web {

// A student types a key at a time; a paste of a name is a few dozen bytes.
// A longer message is no student's typing.
inline constexpr std::size_t kMaxClientMessage = 4096;
// The most a message may hold before the connection is closed: a paste of
// a whole document is still told off, not cut off.
inline constexpr std::size_t kMaxClientMessageRead = 64u << 20;

inline constexpr const char* kInputTooLong =
    "The input was too long (more than 4096 characters at once); none of it was typed.";

struct ClientMessage {
  bool accepted = false;
  std::string keys;     // the bytes for the program's terminal
  std::string notice;   // what the page shows, while the session goes on
  std::string refusal;  // why the session ends
};

// frame: the message's payload (at most kMaxClientMessage + 1 bytes of it
// when it was longer); text: whether it came as a text message.
ClientMessage ReadClientMessage(std::string_view frame, bool text);

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates, at
// most U+10FFFF).
bool IsUtf8(std::string_view bytes);

}  // namespace qeb::web

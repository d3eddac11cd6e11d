// How the program tells its terminal what a screen means, besides drawing
// it: a private OSC sequence, ESC ] 7531 ; text ESC \, that a terminal
// which does not know it swallows whole (xterm, tmux, GNU screen and the
// Linux console end any OSC that starts with a digit at ESC \ and show
// nothing of it). qeb-web's page reads it for a screen reader. The text is
// UTF-8 with '%' and every byte outside printable ASCII written as %XX, so
// that the sequence holds no byte a terminal could take for a control of
// its own.
#pragma once

#include <string>
#include <string_view>

namespace qeb::platform {

// A number no terminal gives a meaning of its own.
inline constexpr int kAnnouncementOsc = 7531;

// The whole sequence for a text in code page 437; control characters in it
// are left out.
std::string AnnouncementSequence(std::string_view cp437Text);

}  // namespace qeb::platform

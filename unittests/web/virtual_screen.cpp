/*
 * Keeps a libvterm terminal of 25 rows and 80 columns: Feed runs bytes through its parser into the
 * screen, and Row, Text and Background read cells back, turning the callers' 1-based rows and
 * columns into libvterm's 0-based positions. The one callback set watches the cursor's visibility
 * and writes it into cursorVisible_ through the user pointer.
 */
#include "virtual_screen.h"

#include <vterm.h>

#include "platform/cp437.h"

namespace qeb::web::testing {

namespace {

const VTermScreenCallbacks kCallbacks = [] {
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = [](VTermProp property, VTermValue* value, void* self) {
    if (property == VTERM_PROP_CURSORVISIBLE) *static_cast<bool*>(self) = value->boolean != 0;
    return 1;
  };
  return callbacks;
}();

}  // namespace

VirtualScreen::VirtualScreen() : term_(vterm_new(25, 80)) {
  vterm_set_utf8(term_, 1);
  screen_ = vterm_obtain_screen(term_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, &cursorVisible_);
  vterm_screen_reset(screen_, 1);
}

VirtualScreen::~VirtualScreen() {
  vterm_free(term_);
}

void VirtualScreen::Feed(std::string_view bytes) {
  vterm_input_write(term_, bytes.data(), bytes.size());
}

std::string VirtualScreen::Row(int row) const {
  std::string text;
  for (int column = 0; column < 80; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
    // An empty cell holds 0 as its first character and becomes a space, so every row comes out 80
    // characters wide; only the first character of a cell is kept.
    platform::AppendUtf8(text, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
  }
  return text;
}

std::string VirtualScreen::Text() const {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += Row(row) + "\n";
  return text;
}

std::uint32_t VirtualScreen::Background(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  VTermColor colour = cell.bg;
  vterm_screen_convert_color_to_rgb(screen_, &colour);
  return (std::uint32_t{colour.rgb.red} << 16) | (std::uint32_t{colour.rgb.green} << 8) | colour.rgb.blue;
}

}  // namespace qeb::web::testing

// A terminal of 80 x 25 that the tests read: the program's output goes in
// through libvterm, the screen's text and colours come out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace qeb::web::testing {

class VirtualScreen {
 public:
  VirtualScreen();
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  void Feed(std::string_view bytes);
  // Row 1 to 25 as UTF-8, trailing blanks kept.
  std::string Row(int row) const;
  // Every row, each ended by a line feed.
  std::string Text() const;
  bool Shows(std::string_view text) const { return Text().find(text) != std::string::npos; }
  // The background colour of a cell as 0xRRGGBB (row and column from 1).
  std::uint32_t Background(int column, int row) const;
  bool CursorVisible() const { return cursorVisible_; }

 private:
  VTerm* term_;
  VTermScreen* screen_;
  bool cursorVisible_ = true;
};

}  // namespace qeb::web::testing

// A headless PC with a scratch disk and the program's Screen on it, for the
// tests of the screen and menus.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/headless.h"
#include "screen/screen.h"
#include "screen/screen_primitives.h"
#include "support/scratch_dir.h"

namespace qeb::screen {

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() { SetNormalColours(s); }

  void Type(std::string_view script) { pc.keys.Type(script); }
  const platform::ScreenImage& Image() const { return pc.machine.console.Image(); }
  // The row's characters as UTF-8, all 80 columns.
  std::string Row(int row) const { return platform::ScreenRow(Image(), row); }
  std::uint8_t CharAt(int column, int row) const { return Image().At(column, row).ch; }
  std::uint8_t AttrAt(int column, int row) const { return Image().At(column, row).attr; }
  int Bells() const { return pc.machine.console.BellCount(); }

  support::ScratchDir dir;
  platform::HeadlessMachine pc{dir.path()};
  Screen s{pc.machine.console, pc.keys};
};

inline constexpr std::uint8_t kNormalAttr = 0x17;     // light grey on blue
inline constexpr std::uint8_t kHighlightAttr = 0x70;  // black on light grey

}  // namespace qeb::screen

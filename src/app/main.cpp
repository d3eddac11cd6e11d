// A terminal check until the program itself is wired in: a double-line box,
// a few code page 437 glyphs, and the codes of the last key; ESC ends it.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/terminal.h"

namespace {

void DrawCheckScreen(qeb::platform::Console& console) {
  console.TextColor(7);
  console.TextBackground(1);
  console.ClrScr();
  console.GotoXY(10, 2);
  console.Write(std::string("\xC9") + std::string(58, '\xCD') + "\xBB");
  for (int row = 3; row <= 7; ++row) {
    console.GotoXY(10, row);
    console.Write("\xBA");
    console.GotoXY(69, row);
    console.Write("\xBA");
  }
  console.GotoXY(10, 8);
  console.Write(std::string("\xC8") + std::string(58, '\xCD') + "\xBC");
  console.GotoXY(30, 3);
  console.Write("QEB terminal check");
  console.GotoXY(12, 4);
  console.Write("Glyphs: \xB0 \xB1 \xB2 \xDB \x82");
  console.GotoXY(12, 6);
  console.Write("Press keys; ESC ends.");
}

}  // namespace

int main() {
  try {
    qeb::platform::TerminalBackend terminal;
    qeb::platform::SystemClock clock;
    qeb::platform::StandardRandom random;
    qeb::platform::Machine machine(std::filesystem::current_path().string(), terminal, &terminal, clock,
                                   random);
    qeb::platform::Console& console = machine.console;
    DrawCheckScreen(console);
    for (;;) {
      const std::uint8_t key = machine.ReadKey();
      if (key == qeb::platform::kEsc) break;
      std::string shown = "Key: " + std::to_string(key);
      if (key == 0) shown += " " + std::to_string(machine.ReadKey());
      console.GotoXY(12, 5);
      console.Write(shown + std::string(20, ' '));
    }
    terminal.Stop();
    return 0;
  } catch (const std::exception& error) {
    // The terminal's destructor has given the screen back by now.
    std::fprintf(stderr, "qeb: %s\n", error.what());
    return 1;
  }
}

// The PC's screen and keyboard on a real terminal (ncurses): the console's
// cells are shown at the terminal's top-left corner in the PC colours, and
// keys arrive as the PC keyboard gives them (0 and an extended code for
// cursor and function keys; a click or tap as 0 and ext::kClick).
//
// The terminal is restored by Stop() on every way out: a normal end, an
// exception (the destructor), and SIGINT, SIGTERM or SIGHUP: their handler
// only records the signal, and the next key read (a waiting one returns)
// throws TerminalSignal, which the caller answers by Stop() and the signal's
// default action. A terminal whose other end went away without a signal
// (a waiting key read that gets no key) ends the run the same way, as SIGHUP.
//
// Announcements of what a screen means go to the terminal only when asked
// for (SetAnnouncing), as the private OSC sequence of platform/announcement.h,
// right after the drawing of the screen they speak of.
#pragma once

#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <deque>
#include <map>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace qeb::platform {

class TerminalBackend : public Display, public Keyboard {
 public:
  // Takes over the terminal; throws std::runtime_error when standard input
  // and output are not a terminal curses can drive.
  TerminalBackend();
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // Gives the terminal back as it was; later calls do nothing. Call it
  // before writing anything to stdout or stderr.
  void Stop();

  void Present(const ScreenImage& image) override;
  // Presents at most every kChangedInterval, so that a busy indicator shows
  // while the program works without waiting for keys.
  void Changed(const ScreenImage& image) override;
  void Bell() override;
  void Announce(std::string_view text) override;
  void SetAnnouncing(bool on) { announcing_ = on; }

  bool KeyPressed() override;
  std::uint8_t ReadKey() override;
  ScreenPoint LastClick() const override { return clicks_.Last(); }

  static constexpr std::chrono::milliseconds kChangedInterval{40};

 private:
  struct SavedSignal {
    int signal;
    struct sigaction action;
  };

  void Draw(bool everything);
  bool LargeEnough() const;
  void ShowTooSmall();
  void WaitUntilLargeEnough();
  void Decode(bool wait);  // reads one terminal key into pending_
  void DefineCtrlKeys();
  void QueueClick();
  short PairFor(int foreground, int background);
  unsigned AttributesFor(std::uint8_t pcAttr);

  bool active_ = false;
  void* screen_ = nullptr;  // the curses SCREEN
  ScreenImage wanted_;      // what the program last presented
  ScreenImage drawn_;       // what the terminal shows now
  bool drawnValid_ = false;
  std::chrono::steady_clock::time_point lastPresent_{};
  std::deque<std::uint8_t> pending_;
  ClickPlaces clicks_;                            // where the clicks among pending_ stand
  std::map<int, std::uint8_t> ctrlKeys_;          // curses key code -> PC extended code
  std::array<std::array<short, 8>, 16> pairs_{};  // 0: not yet allocated
  short nextPair_ = 1;
  bool brightColours_ = false;
  bool cursorShown_ = false;  // what the terminal shows
  bool announcing_ = false;
  std::array<SavedSignal, 3> savedSignals_{};
};

}  // namespace qeb::platform

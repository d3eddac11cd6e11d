// The headless machine for tests: keystrokes from a script, the screen
// readable as text at any moment.
//
// Script syntax: plain characters are typed as they stand (a character in
// UTF-8 that code page 437 has, such as "é", as its byte); <CR> (or
// <ENTER>), <ESC>, <BS>, <TAB>, <UP>, <DOWN>, <LEFT>, <RIGHT>, <HOME>, <END>,
// <PGUP>, <PGDN>, <INS>, <DEL>, <F1>..<F12>, <C-LEFT>, <C-RIGHT>, <C-UP>,
// <C-DOWN>, <C-HOME>, <C-END>, <C-PGUP>, <C-PGDN> name keys; <LT> types '<',
// <LB> types '{'; <0xNN> types one raw code; <CLICK:column,row> clicks (or
// taps) the screen's cell there; <SNAP:name> keeps the screen
// as it is when the program next waits for a key. A key becomes available only when the program waits for
// one, as a person types after seeing the screen; keys in braces {...} are typed ahead together, so that a
// flush of the keyboard would discard them.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/run_interruption.h"

namespace qeb::platform {

class HeadlessDisplay : public Display {
 public:
  void Present(const ScreenImage& image) override { shown = image; }
  void Bell() override { ++bells; }
  void Announce(std::string_view text) override;
  ScreenImage shown;
  int bells = 0;
  // Every announcement, in UTF-8, one per key wait that had any.
  std::vector<std::string> announcements;
};

class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  // The console whose screen <SNAP:...> keeps.
  void Attach(Console& console) { console_ = &console; }
  // Appends keys in the script syntax above; throws std::invalid_argument
  // on a malformed script.
  void Type(std::string_view script);
  void TypeCodes(const std::vector<std::uint8_t>& codes);  // one key each
  bool KeyPressed() override;
  std::uint8_t ReadKey() override;
  ScreenPoint LastClick() const override { return clicks_.Last(); }

  // Screens kept by <SNAP:name> markers, and the number of keys read.
  std::map<std::string, ScreenImage> snapshots;
  std::size_t KeysRead() const { return read_; }
  bool Finished() const { return script_.empty() && buffer_.empty(); }

 private:
  struct Event {
    enum Kind { kKey, kGroup, kSnap } kind;
    std::vector<std::uint8_t> codes;  // one key (1 or 2 codes), or a group
    std::string name;
    std::vector<ScreenPoint> clicks;  // where the clicks among the codes stand
  };
  void Deliver();  // moves the next key or group into the buffer
  Console* console_ = nullptr;
  std::deque<Event> script_;
  std::deque<std::uint8_t> buffer_;
  ClickPlaces clicks_;
  std::size_t read_ = 0;
};

// A clock whose time of day stands still, and a generator that plays back
// given draws (each taken modulo the bound; 0 when they run out). Its
// calendar time moves on by utcStep seconds at every reading, so that a
// test can tell one reading from the next.
class FixedClock : public Clock {
 public:
  TimeOfDay Now() override { return time; }
  std::int64_t UtcSeconds() override {
    const std::int64_t now = utc;
    utc += utcStep;
    return now;
  }
  TimeOfDay time{12, 0, 0, 0};
  std::int64_t utc = 1'780'000'000;  // 2026-05-28 20:26:40 UTC
  std::int64_t utcStep = 0;
};

class ScriptedRandom : public Random {
 public:
  void Seed(std::uint32_t seed) override { seeds.push_back(seed); }
  int Draw(int bound) override;
  std::deque<int> draws;
  std::vector<std::uint32_t> seeds;
};

// Everything a test needs for one headless run. It runs under the login
// account "pupil".
struct HeadlessMachine {
  explicit HeadlessMachine(std::string hostDirectory);
  HeadlessDisplay display;
  FixedClock clock;
  ScriptedRandom random;
  ScriptedKeyboard keys;
  Machine machine;
};

// The golden-screen text form: the 25 rows as UTF-8 between bars, then the
// colours as one letter per cell with a legend, then the cursor.
std::string ScreenToText(const ScreenImage& image);
// One row's 80 characters as UTF-8, trailing blanks kept.
std::string ScreenRow(const ScreenImage& image, int row);
// Only the characters, rows joined by newlines with trailing blanks kept.
std::string ScreenChars(const ScreenImage& image);

}  // namespace qeb::platform

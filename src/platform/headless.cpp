/*
 * Turns key scripts into queued events and hands them to the program one key or group at a time,
 * keeping screen snapshots as it goes. It also collects display announcements, plays back scripted
 * random draws and sets up a headless machine. Type parses a whole script into a local queue
 * before appending it, so a malformed script adds nothing. ReadKey asks Deliver for the next event
 * only once everything delivered has been read, and that is when pending snapshots are taken.
 * Every code handed out also passes through the click tracker, so LastClick matches the click just
 * read.
 */
#include "platform/headless.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/cp437.h"

namespace qeb::platform {

namespace {

using Codes = std::vector<std::uint8_t>;

// A key with no character is two codes: 0 first, then its extended code.
Codes Extended(std::uint8_t code) {
  return {0, code};
}

// The codes of a named key such as "UP" or "F5"; empty when unknown.
Codes NamedKey(std::string_view name) {
  static constexpr std::pair<std::string_view, std::uint8_t> kPlain[] = {
      {"CR", kReturn}, {"ENTER", kReturn}, {"ESC", kEsc}, {"BS", kBackspace},
      {"TAB", 9},      {"LT", '<'},        {"LB", '{'},
  };
  static constexpr std::pair<std::string_view, std::uint8_t> kExtended[] = {
      {"UP", ext::kUp},           {"DOWN", ext::kDown},         {"LEFT", ext::kLeft},
      {"RIGHT", ext::kRight},     {"HOME", ext::kHome},         {"END", ext::kEnd},
      {"PGUP", ext::kPgUp},       {"PGDN", ext::kPgDn},         {"INS", ext::kIns},
      {"DEL", ext::kDel},         {"F11", ext::kF11},           {"F12", ext::kF12},
      {"C-LEFT", ext::kCtrlLeft}, {"C-RIGHT", ext::kCtrlRight}, {"C-UP", ext::kCtrlUp},
      {"C-DOWN", ext::kCtrlDown}, {"C-HOME", ext::kCtrlHome},   {"C-END", ext::kCtrlEnd},
      {"C-PGUP", ext::kCtrlPgUp}, {"C-PGDN", ext::kCtrlPgDn},
  };
  // Exact, case-sensitive lookups, plain names before extended ones; "F11" and "F12" match the
  // table here, so the F-number parse below only has to cover F1 to F10.
  for (const auto& [key, code] : kPlain) {
    if (key == name) return {code};
  }
  for (const auto& [key, code] : kExtended) {
    if (key == name) return Extended(code);
  }
  // "F" plus one or two digits: "F5" gives 5 and so the codes {0, kF1 + 4}; "F0", "F13" or "Fx"
  // give no codes.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int number = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return {};
      number = number * 10 + (c - '0');
    }
    if (number >= 1 && number <= 10) return Extended(static_cast<std::uint8_t>(ext::kF1 + number - 1));
    return {};
  }
  // Exactly "0x" plus two hex digits gives one raw code, e.g. "0x41" gives 4*16+1 = 65; a bad
  // digit falls through to the empty result.
  if (name.size() == 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    auto hex = [](char h) {
      if (h >= '0' && h <= '9') return h - '0';
      if (h >= 'a' && h <= 'f') return h - 'a' + 10;
      if (h >= 'A' && h <= 'F') return h - 'A' + 10;
      return -1;
    };
    const int high = hex(name[2]);
    const int low = hex(name[3]);
    if (high >= 0 && low >= 0) return {static_cast<std::uint8_t>(high * 16 + low)};
  }
  return {};
}

// "column,row" of a cell of the screen.
std::optional<ScreenPoint> ParsePlace(std::string_view text) {
  // Each half must be one or two digits; anything else makes number return 0, which the range
  // check rejects because columns and rows start at 1. For example "3,7" is a place, while "0,5",
  // "a,3" or "37" are not.
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view digits) -> int {
    if (digits.empty() || digits.size() > 2) return 0;
    int value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return 0;
      value = value * 10 + (c - '0');
    }
    return value;
  };
  const ScreenPoint place{number(text.substr(0, comma)), number(text.substr(comma + 1))};
  if (place.column < 1 || place.column > kScreenColumns || place.row < 1 || place.row > kScreenRows)
    return std::nullopt;
  return place;
}

// The message gives the byte offset where parsing stopped and the whole script, so a failing test
// shows its own input.
[[noreturn]] void Malformed(std::string_view script, std::size_t pos, std::string_view why) {
  throw std::invalid_argument("key script: " + std::string(why) + " at offset " + std::to_string(pos) +
                              " of \"" + std::string(script) + "\"");
}

}  // namespace

// Announcements arrive as code page 437 bytes and are kept as UTF-8, the form tests compare
// against.
void HeadlessDisplay::Announce(std::string_view text) {
  announcements.push_back(Cp437ToUtf8(text));
}

// Plain characters are taken as UTF-8 when they form a code page 437
// character, so a script may say "é"; any other byte is typed as it is.
void ScriptedKeyboard::Type(std::string_view script) {
  // Events collect here and reach script_ only after the whole script has parsed, so a throw
  // leaves the keyboard's queue as it was.
  std::deque<Event> parsed;
  std::vector<Codes> group;
  std::vector<ScreenPoint> groupClicks;
  bool inGroup = false;
  std::size_t groupStart = 0;

  // Inside braces a key's codes and its click place are gathered into the pending group; outside,
  // each key becomes its own event carrying at most one click.
  auto emit = [&](Codes codes, std::optional<ScreenPoint> click = std::nullopt) {
    if (inGroup) {
      group.push_back(std::move(codes));
      if (click) groupClicks.push_back(*click);
    } else {
      Event event{Event::kKey, std::move(codes), {}, {}};
      if (click) event.clicks.push_back(*click);
      parsed.push_back(std::move(event));
    }
  };

  std::size_t pos = 0;
  while (pos < script.size()) {
    const char c = script[pos];
    if (c == '<') {
      const std::size_t close = script.find('>', pos + 1);
      if (close == std::string_view::npos) Malformed(script, pos, "unclosed <");
      const std::string_view name = script.substr(pos + 1, close - pos - 1);
      // A snapshot is its own event rather than a key, so it may not sit inside a group, and it
      // needs a name after the five-character prefix.
      if (name.starts_with("SNAP:")) {
        if (inGroup) Malformed(script, pos, "snapshot inside a group");
        if (name.size() == 5) Malformed(script, pos, "snapshot without a name");
        parsed.push_back(Event{Event::kSnap, {}, std::string(name.substr(5)), {}});
      } else if (name.starts_with("CLICK:")) {
        const std::optional<ScreenPoint> place = ParsePlace(name.substr(6));
        if (!place) Malformed(script, pos, "a click needs a place on the screen: <CLICK:column,row>");
        // A click types as the two codes 0 and kClick and carries its place, so ClickPlaces can
        // pair the place with that kClick when it is read.
        emit(Extended(ext::kClick), place);
      } else {
        Codes codes = NamedKey(name);
        if (codes.empty()) Malformed(script, pos, "unknown key <" + std::string(name) + ">");
        emit(std::move(codes));
      }
      pos = close + 1;
    } else if (c == '{') {
      if (inGroup) Malformed(script, pos, "nested {");
      inGroup = true;
      groupStart = pos;
      ++pos;
    } else if (c == '}' && inGroup) {
      if (group.empty()) Malformed(script, pos, "empty group");
      Codes all;
      // The group's keys are joined into one code run, so Deliver puts them into the buffer in a
      // single step, all typed ahead together.
      for (const Codes& key : group) all.insert(all.end(), key.begin(), key.end());
      parsed.push_back(Event{Event::kGroup, std::move(all), {}, std::move(groupClicks)});
      group.clear();
      groupClicks.clear();
      inGroup = false;
      ++pos;
    } else {
      std::size_t next = pos;
      // Only bytes of 0x80 and above are tried as UTF-8, and pos moves to wherever DecodeUtf8 left
      // next. When decoding fails or the character has no codes, that single byte is typed raw and
      // the scan moves on one byte.
      const std::optional<char32_t> cp =
          static_cast<unsigned char>(c) >= 0x80 ? DecodeUtf8(script, next) : std::nullopt;
      const Codes codes = cp ? CodesOfTypedCharacter(*cp) : Codes{};
      if (!codes.empty()) {
        emit(codes);
        pos = next;
      } else {
        emit({static_cast<std::uint8_t>(c)});
        ++pos;
      }
    }
  }
  // An unclosed group is reported at the offset of its opening brace.
  if (inGroup) Malformed(script, groupStart, "unclosed {");
  script_.insert(script_.end(), parsed.begin(), parsed.end());
}

// Each byte becomes a separate one-code key event, delivered at its own wait.
void ScriptedKeyboard::TypeCodes(const std::vector<std::uint8_t>& codes) {
  for (std::uint8_t code : codes) script_.push_back(Event{Event::kKey, {code}, {}, {}});
}

// Only codes already delivered count; Deliver is never called here, so keys still in the script do
// not look typed ahead.
bool ScriptedKeyboard::KeyPressed() {
  return !buffer_.empty();
}

std::uint8_t ScriptedKeyboard::ReadKey() {
  // The next event is pulled only when the program has read everything delivered; a script holding
  // nothing more, or only snapshots, ends the run with ScriptExhausted.
  if (buffer_.empty()) Deliver();
  if (buffer_.empty()) throw ScriptExhausted();
  ++read_;
  const std::uint8_t code = buffer_.front();
  buffer_.pop_front();
  // Every code handed out goes through the click tracker, so a kClick read right after a 0 takes
  // the next waiting place.
  clicks_.Read(code);
  return code;
}

// The program waits with nothing typed ahead: the screen it shows now is
// what snapshots keep, and the next key or group is typed.
void ScriptedKeyboard::Deliver() {
  // Snapshot events are handled up to the first key or group event, each keeping the screen as it
  // stands at this wait; a repeated name replaces the earlier image.
  while (!script_.empty()) {
    Event event = std::move(script_.front());
    script_.pop_front();
    if (event.kind == Event::kSnap) {
      // With no console attached, the snapshot is dropped.
      if (console_ != nullptr) snapshots.insert_or_assign(event.name, console_->Image());
      continue;
    }
    buffer_.insert(buffer_.end(), event.codes.begin(), event.codes.end());
    for (const ScreenPoint& place : event.clicks) clicks_.Add(place);
    return;
  }
}

// Draws play back in order. A call with a bound of zero or less still uses up one draw and returns
// 0. The double modulo keeps negative draws in range: -7 with bound 5 gives ((-7 % 5) + 5) % 5 =
// (-2 + 5) % 5 = 3.
int ScriptedRandom::Draw(int bound) {
  if (draws.empty() || bound <= 0) {
    if (!draws.empty()) draws.pop_front();
    return 0;
  }
  const int value = draws.front();
  draws.pop_front();
  return ((value % bound) + bound) % bound;
}

// Members are built in declaration order, so display, clock, random and keys exist before machine
// takes them. The keyboard can only be attached after machine is built, because that is when its
// console exists.
HeadlessMachine::HeadlessMachine(std::string hostDirectory)
    : machine(std::move(hostDirectory), keys, &display, clock, random) {
  keys.Attach(machine.console);
  machine.account = "pupil";
}

}  // namespace qeb::platform

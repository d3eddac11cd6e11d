// The wide-character curses interface is needed for the cp437 glyphs.
#define NCURSES_WIDECHAR 1

#include "platform/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/announcement.h"
#include "platform/cp437.h"
#include "platform/run_interruption.h"

namespace qeb::platform {

namespace {

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Curses numbers its colours red-first, the PC blue-first.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

void UseUtf8Locale() {
  std::setlocale(LC_ALL, "");
  if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_ALL, "C.UTF-8");
}

std::optional<std::uint8_t> ExtendedCodeOf(int key) {
  switch (key) {
    case KEY_UP: return ext::kUp;
    case KEY_DOWN: return ext::kDown;
    case KEY_LEFT: return ext::kLeft;
    case KEY_RIGHT: return ext::kRight;
    case KEY_HOME: return ext::kHome;
    case KEY_END: return ext::kEnd;
    case KEY_PPAGE: return ext::kPgUp;
    case KEY_NPAGE: return ext::kPgDn;
    case KEY_IC: return ext::kIns;
    case KEY_DC: return ext::kDel;
    case KEY_F(11): return ext::kF11;
    case KEY_F(12): return ext::kF12;
    default: break;
  }
  if (key >= KEY_F(1) && key <= KEY_F(10)) return static_cast<std::uint8_t>(ext::kF1 + (key - KEY_F(1)));
  return std::nullopt;
}

// Waits for one key. A waiting read that brings no key, for the end of the
// input or an error other than an interrupted call, means that the terminal
// is gone (its window closed without a hang-up reaching the program): the
// run ends as it does on a hang-up, instead of asking again for ever.
int WaitForCursesKey(wint_t* ch) {
  errno = 0;
  const int kind = wget_wch(stdscr, ch);
  if (kind == ERR && errno != EINTR) {
    ThrowIfSignalled();  // a signal that came meanwhile is the one to end with
    throw TerminalSignal{SIGHUP};
  }
  return kind;
}

}  // namespace

TerminalBackend::TerminalBackend() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) throw std::runtime_error("qeb needs a terminal");
  UseUtf8Locale();
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) throw std::runtime_error("this terminal cannot be driven by curses");
  screen_ = screen;
  active_ = true;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  // Clicks and taps where the terminal reports them (xterm's mouse
  // reporting; xterm.js sends it for taps too). A press is the click, at
  // once: mouseinterval(0) keeps curses from waiting to fold it with its
  // release. Every button event is asked for and the unwanted ones dropped
  // here: an event outside the mask makes curses wait for another key even
  // when it is only asked whether one is waiting (a release or a wheel
  // turn would hold the screen back until the next key).
  mouseinterval(0);
  mousemask(ALL_MOUSE_EVENTS, nullptr);
  if (has_colors()) {
    start_color();
    brightColours_ = COLORS >= 16;
  }
  DefineCtrlKeys();
  curs_set(0);

  for (std::size_t i = 0; i < savedSignals_.size(); ++i) {
    struct sigaction action {};
    // Without SA_RESTART, so that a key read waiting for the student returns.
    action.sa_handler = RecordSignal;
    sigemptyset(&action.sa_mask);
    savedSignals_[i].signal = kHandledSignals[i];
    sigaction(kHandledSignals[i], &action, &savedSignals_[i].action);
  }
}

TerminalBackend::~TerminalBackend() {
  Stop();
}

void TerminalBackend::Stop() {
  if (!active_) return;
  active_ = false;
  curs_set(1);  // the shell's cursor back
  endwin();
  for (const SavedSignal& saved : savedSignals_) sigaction(saved.signal, &saved.action, nullptr);
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
}

// Ctrl + cursor keys have no fixed curses codes: take the terminal's own
// definitions, else teach curses the common xterm sequences.
void TerminalBackend::DefineCtrlKeys() {
  struct CtrlKey {
    const char* capability;
    const char* xtermSequence;
    std::uint8_t code;
  };
  static constexpr CtrlKey kCtrlKeys[] = {
      {"kLFT5", "\033[1;5D", ext::kCtrlLeft}, {"kRIT5", "\033[1;5C", ext::kCtrlRight},
      {"kUP5", "\033[1;5A", ext::kCtrlUp},    {"kDN5", "\033[1;5B", ext::kCtrlDown},
      {"kHOM5", "\033[1;5H", ext::kCtrlHome}, {"kEND5", "\033[1;5F", ext::kCtrlEnd},
      {"kPRV5", "\033[5;5~", ext::kCtrlPgUp}, {"kNXT5", "\033[6;5~", ext::kCtrlPgDn},
  };
  int spareCode = KEY_MAX + 1;
  for (const CtrlKey& key : kCtrlKeys) {
    const char* sequence = tigetstr(key.capability);
    const bool known = sequence != nullptr && sequence != reinterpret_cast<char*>(-1);
    int code = known ? key_defined(sequence) : 0;
    if (code <= 0) {
      code = spareCode++;
      define_key(known ? sequence : key.xtermSequence, code);
    }
    ctrlKeys_[code] = key.code;
  }
}

bool TerminalBackend::LargeEnough() const {
  int height = 0, width = 0;
  getmaxyx(stdscr, height, width);
  return height >= kScreenRows && width >= kScreenColumns;
}

void TerminalBackend::ShowTooSmall() {
  int height = 0, width = 0;
  getmaxyx(stdscr, height, width);
  const std::string message = "The terminal is " + std::to_string(width) + " x " + std::to_string(height) +
                              "; QEB needs at least 80 x 25. Please enlarge it.";
  attrset(A_NORMAL);
  erase();
  // Word-wrapped, so that even a narrow terminal shows whole words.
  int row = 0, column = 0;
  std::size_t start = 0;
  while (start < message.size() && row < height) {
    std::size_t end = message.find(' ', start);
    if (end == std::string::npos) end = message.size();
    const int length = static_cast<int>(end - start);
    if (column > 0 && column + 1 + length > width) ++row, column = 0;
    if (row >= height) break;
    if (column > 0) ++column;
    mvaddnstr(row, column, message.c_str() + start, std::min(length, width - column));
    column += length;
    start = end + 1;
  }
  refresh();
}

// Keys typed meanwhile are dropped: the student could not see what they
// would have answered.
void TerminalBackend::WaitUntilLargeEnough() {
  ShowTooSmall();
  while (!LargeEnough()) {
    ThrowIfSignalled();
    wint_t ch = 0;
    if (WaitForCursesKey(&ch) == KEY_CODE_YES && ch == KEY_RESIZE) ShowTooSmall();
  }
  erase();
  drawnValid_ = false;
}

void TerminalBackend::Present(const ScreenImage& image) {
  wanted_ = image;
  lastPresent_ = std::chrono::steady_clock::now();
  if (!active_) return;
  if (!LargeEnough()) WaitUntilLargeEnough();
  Draw(!drawnValid_);
}

void TerminalBackend::Changed(const ScreenImage& image) {
  if (std::chrono::steady_clock::now() - lastPresent_ >= kChangedInterval) Present(image);
}

void TerminalBackend::Bell() {
  if (active_) beep();
}

// Written straight after curses' own output, which refresh() has sent, so
// that the terminal reads it after the screen it speaks of.
void TerminalBackend::Announce(std::string_view text) {
  if (!active_ || !announcing_) return;
  const std::string sequence = AnnouncementSequence(text);
  std::fflush(stdout);
  std::size_t written = 0;
  while (written < sequence.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, sequence.data() + written, sequence.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a terminal that takes nothing more loses the announcement, not the run
    written += static_cast<std::size_t>(n);
  }
}

void TerminalBackend::Draw(bool everything) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = wanted_.At(column, row);
      if (!everything && cell == drawn_.At(column, row)) continue;
      const wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
      const short pair = has_colors() ? PairFor(cell.attr & 0x0F, (cell.attr >> 4) & 0x07) : 0;
      cchar_t shown{};
      setcchar(&shown, glyph, AttributesFor(cell.attr), pair, nullptr);
      mvadd_wch(row - 1, column - 1, &shown);
    }
  }
  drawn_ = wanted_;
  drawnValid_ = true;
  move(wanted_.cursorRow - 1, wanted_.cursorColumn - 1);
  if (wanted_.cursorShown != cursorShown_) {
    // A terminal that cannot hide its cursor keeps it; nothing else changes.
    curs_set(wanted_.cursorShown ? 1 : 0);
    cursorShown_ = wanted_.cursorShown;
  }
  refresh();
}

short TerminalBackend::PairFor(int foreground, int background) {
  const int shownForeground = brightColours_ ? foreground : (foreground & 0x07);
  short& pair = pairs_[shownForeground][background];
  if (pair == 0) {
    if (nextPair_ >= COLOR_PAIRS) return 0;  // out of pairs: the terminal's default colours
    pair = nextPair_++;
    const short fg =
        static_cast<short>(kCursesColour[foreground & 0x07] + (foreground >= 8 && brightColours_ ? 8 : 0));
    init_pair(pair, fg, kCursesColour[background]);
  }
  return pair;
}

unsigned TerminalBackend::AttributesFor(std::uint8_t pcAttr) {
  unsigned attributes = A_NORMAL;
  if ((pcAttr & 0x08) && !brightColours_) attributes |= A_BOLD;
  if (pcAttr & 0x80) attributes |= A_BLINK;
  if (!has_colors() && (pcAttr & 0x70) != 0) attributes |= A_REVERSE;
  return attributes;
}

bool TerminalBackend::KeyPressed() {
  if (pending_.empty() && active_) Decode(false);
  return !pending_.empty();
}

std::uint8_t TerminalBackend::ReadKey() {
  while (pending_.empty()) {
    if (!active_) throw std::runtime_error("the terminal was given back");
    Decode(true);
  }
  const std::uint8_t code = pending_.front();
  pending_.pop_front();
  clicks_.Read(code);
  return code;
}

// A press of the first button on the PC's screen is a click there; other
// buttons, releases and presses beside the screen mean nothing.
void TerminalBackend::QueueClick() {
  MEVENT event{};
  if (getmouse(&event) != OK || (event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) == 0) return;
  if (event.x < 0 || event.x >= kScreenColumns || event.y < 0 || event.y >= kScreenRows) return;
  clicks_.Add({event.x + 1, event.y + 1});
  pending_.insert(pending_.end(), {0, ext::kClick});
}

void TerminalBackend::Decode(bool wait) {
  ThrowIfSignalled();
  nodelay(stdscr, wait ? FALSE : TRUE);
  wint_t ch = 0;
  const int kind = wait ? WaitForCursesKey(&ch) : wget_wch(stdscr, &ch);
  ThrowIfSignalled();
  if (kind == ERR) return;
  if (kind == KEY_CODE_YES) {
    const int key = static_cast<int>(ch);
    if (key == KEY_RESIZE) {
      if (!LargeEnough()) WaitUntilLargeEnough();
      clearok(curscr, TRUE);
      Draw(true);
    } else if (key == KEY_ENTER) {
      pending_.push_back(kReturn);
    } else if (key == KEY_BACKSPACE) {
      pending_.push_back(kBackspace);
    } else if (const auto code = ExtendedCodeOf(key)) {
      pending_.insert(pending_.end(), {0, *code});
    } else if (const auto ctrl = ctrlKeys_.find(key); ctrl != ctrlKeys_.end()) {
      pending_.insert(pending_.end(), {0, ctrl->second});
    } else if (key == KEY_MOUSE) {
      QueueClick();
    }
    return;  // other curses keys (unknown sequences) mean nothing here
  }
  if (ch == '\n' || ch == '\r') {
    pending_.push_back(kReturn);
  } else if (ch == 127) {
    pending_.push_back(kBackspace);
  } else if (ch < 0x80) {
    pending_.push_back(static_cast<std::uint8_t>(ch));
  } else {
    const std::vector<std::uint8_t> codes = CodesOfTypedCharacter(static_cast<char32_t>(ch));
    pending_.insert(pending_.end(), codes.begin(), codes.end());
  }
}

}  // namespace qeb::platform

/*
 * Shows one named section of a message text file in the work area, page by page, and draws the
 * startup screen around the WELCOME section. ShowMessageSection reads lines through
 * ReadMessageLine, which skips comments, until it meets the section's header line. The count after
 * that header centres the first page. The section then runs until the next '#' line or the end of
 * the file, and each page break waits for a key and clears the area. The window is switched
 * between the work window and the full screen around each prompt.
 */
#include "screen/message_sections.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "screen/boxes.h"
#include "screen/screen_primitives.h"

namespace qeb::screen {

namespace {

constexpr int kWorkRows = kWorkBottom - kWorkTop + 1;  // 18
constexpr int kTextColumn = 7;

bool IsCommentLine(std::string_view line) {
  return !line.empty() && line[0] == '!';
}
bool IsSectionLine(std::string_view line) {
  return !line.empty() && line[0] == '#';
}

}  // namespace

bool IsMessageControlLine(std::string_view line) {
  return line.size() >= 3 && line[0] == '%' && line[1] == '%';
}
bool IsMessagePageBreak(std::string_view line) {
  return IsMessageControlLine(line) && line[2] == 'P';
}

// The result tracks end of file after the read, so the file's last line comes back with false and
// callers drop it.
bool ReadMessageLine(platform::TextFile& file, std::string& line) {
  line.clear();
  while (!file.Eof()) {
    line = file.ReadLine(kMessageLineCapacity);
    if (!IsCommentLine(line)) break;
    line.clear();  // a comment is never handed out, not even the last one
  }
  return !file.Eof();
}

int MessageLineCount(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  text.remove_prefix(start);
  // This is rejected here because from_chars would accept the '-' left after the plus sign is
  // removed. For example, "  +5" gives 5, while "+-3" and "5 " both give 0.
  if (text.starts_with("+-")) return 0;
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int16_t value = 0;  // the count is a 16-bit integer; out of range counts as invalid
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (err != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

void ShowMessageSection(Screen& s, platform::FileSystem& fs, std::string_view fileName,
                        std::string_view sectionName) {
  // Appended piece by piece: GCC 12 -O3 warns (-Wrestrict) of "#" + a string.
  std::string header = "#";
  header += sectionName;
  header += '#';
  WorkWindow(s);
  ClearWorkArea(s);

  platform::TextFile file;
  file.Assign(fs, std::string(fileName));
  if (file.TryOpenRead() == 0) {
    std::string line;
    bool more;
    do {
      more = ReadMessageLine(file, line);
    } while (more && !line.starts_with(header));

    if (more) {
      // The first page is written in the full-screen window, later pages in
      // the work window; both count the rows from the same centring rule.
      int row = (kWorkRows - MessageLineCount(std::string_view(line).substr(header.size()))) / 2 + kWorkTop;
      for (;;) {
        more = ReadMessageLine(file, line);
        if (!more || IsSectionLine(line)) break;
        if (IsMessagePageBreak(line)) {
          row =
              line.size() > 3 ? (kWorkRows - MessageLineCount(std::string_view(line).substr(3))) / 2 + 1 : 4;
          FullScreen(s);
          WaitAnyKey(s);
          ClearWorkArea(s);
          WorkWindow(s);
        } else if (!IsMessageControlLine(line)) {
          WriteAt(s, kTextColumn, row, line);
          ++row;
        }
      }
    }
    file.Close();
  }

  // This prompt is reached even when the file did not open or the section was not found.
  FullScreen(s);
  WaitAnyKey(s);
  ClearWorkArea(s);
}

void WelcomeScreen(Screen& s, platform::FileSystem& fs) {
  s.con.Window(1, 1, platform::kScreenColumns, platform::kScreenRows - 1);
  s.con.ClrScr();
  FullScreen(s);
  DrawBox(s, 6, 1, 1, platform::kScreenColumns, platform::kScreenRows - 1);
  WriteAt(s, 22, kTitleRow, kProgramTitle);
  const std::string rule = RepeatChar(static_cast<char>(kRuleChar), kInnerRight - kInnerLeft + 1);
  WriteAt(s, kInnerLeft, 3, rule);
  WriteAt(s, kInnerLeft, 22, rule);
  ShowMessageSection(s, fs, "QEB~MSG.TXT", "WELCOME");
}

}  // namespace qeb::screen

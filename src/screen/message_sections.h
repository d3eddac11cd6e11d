// Sectioned message texts kept in files beside the program ("QEB~MSG.TXT",
// "TAMB.TXT"): a section starts at a line #NAME#count and ends at the next
// line beginning with '#'; '!' lines are comments; %%P breaks the page.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/text_file.h"
#include "screen/screen.h"

namespace qeb::screen {

// Message lines are read with the ordinary text capacity.
inline constexpr std::size_t kMessageLineCapacity = 81;

// A control line: at least three characters, the first two '%'. It is never
// shown; with 'P' third (%%P, optionally followed by the next page's count)
// it ends the page. "50%%" and "%a%" are text.
bool IsMessageControlLine(std::string_view line);
bool IsMessagePageBreak(std::string_view line);

// Reads the next line that is not a comment into line. True when more lines
// follow it; false when it was the file's last line (whose text is then
// never used) or when there was none (line empty).
bool ReadMessageLine(platform::TextFile& file, std::string& line);

// The count after a section header or a page break: leading blanks, an
// optional sign and digits; anything else (a trailing blank too) gives 0.
int MessageLineCount(std::string_view text);

// Shows the section page by page in the work area, each page centred by its
// count and closed by a key prompt. A missing file or section shows only
// the prompt. Returns with the full screen current and the work area and
// status line blank.
void ShowMessageSection(Screen& s, platform::FileSystem& fs, std::string_view fileName,
                        std::string_view sectionName);

// The startup screen: the frame, the title, the two rules and the WELCOME
// section of "QEB~MSG.TXT".
void WelcomeScreen(Screen& s, platform::FileSystem& fs);

}  // namespace qeb::screen

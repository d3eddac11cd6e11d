/*
 * Shows a notice on row 21 and keeps it there until the student presses a key.
 */
#include "students/student_notice.h"

#include "screen/screen_primitives.h"

namespace qeb::students {

void ShowNotice(screen::Screen& s, std::string_view text) {
  screen::WriteAt(s, kNoticeColumn, kNoticeRow, text);
  screen::WaitAnyKey(s);
  screen::ClearInnerRow(s, kNoticeRow);
}

}  // namespace qeb::students

/*
 * Writes a message and the any-key prompt on the status line in prompt colours, waits for one key,
 * then restores the normal colours and clears the row.
 */
#include "results/status_pause.h"

#include "screen/screen_primitives.h"

namespace qeb::results {

void StatusPause(screen::Screen& s, std::string_view message, bool keepKey) {
  screen::SetPromptColours(s);
  screen::WriteAt(s, 3, screen::kStatusRow, message);
  s.con.Write(screen::kPressAnyKey);
  std::uint8_t key = s.m.ReadKey();
  // A first code of 0 marks an extended key; its second code is read and is the one kept.
  if (key == 0) key = s.m.ReadKey();
  if (keepKey) s.LastKey = key;
  screen::SetNormalColours(s);
  screen::ClearInnerRow(s, screen::kStatusRow);
}

}  // namespace qeb::results

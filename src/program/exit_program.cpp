/*
 * Closes the run in a fixed order: closing text, window reset to the whole 80 x 25 screen so the
 * final clear covers everything, start directory restored, exit colours, debug log closed only
 * when on, then ProgramExit.
 */
#include "program/exit_program.h"

#include "platform/io_error.h"
#include "program/program.h"
#include "screen/message_sections.h"
#include "screen/screen_primitives.h"

namespace qeb {

void ExitProgram(Qeb& q) {
  screen::ClearWorkArea(q.screen);
  screen::ShowMessageSection(q.screen, q.m.files, "TAMB.TXT", "CLOSING");
  q.m.console.Window(1, 1, 80, 25);
  if (int e = q.m.files.ChangeDirectory(q.StartDirectory))
    platform::RaiseIoError(e, q.StartDirectory, "returning to");
  screen::SetExitColours(q.screen);
  q.m.console.ClrScr();
  if (q.services.DebugOn) q.services.DebugLog.Close();
  throw platform::ProgramExit{0};
}

}  // namespace qeb

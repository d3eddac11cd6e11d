#include "screen/fatal_error.h"

#include <string>

#include "platform/io_error.h"
#include "screen/menu_record.h"
#include "screen/screen_primitives.h"

namespace qeb::screen {

namespace {

// The report line of a code; empty for a code without one.
std::string ReportLine(std::int16_t code) {
  switch (code) {
    case kTooManyCourseMenus:
      return "Course Menus exceeded the maximum of " + std::to_string(kMaxCourseMenus);
    case kTooManyMenuItems:
      return "Course Menu exceeded the maximum number of items: " + std::to_string(kMaxMenuItems);
    default: return {};
  }
}

}  // namespace

void FatalError(Screen& s, common::Services& services, std::int16_t code) {
  const std::string rule(64, '=');
  FullScreen(s);
  s.con.ClrScr();
  s.con.WriteLn(rule);
  s.con.Write(static_cast<char>(kBell));
  s.con.WriteLn("QEB Error:");
  const std::string report = ReportLine(code);
  if (!report.empty()) s.con.WriteLn(report);
  s.con.WriteLn(rule);
  s.con.Announce(report.empty() ? "QEB Error." : "QEB Error: " + report);
  s.con.Present();
  // The log is closed, not abandoned, so it is complete up to the error.
  if (services.DebugOn && services.DebugLog.IsOpen()) {
    services.DebugOn = false;
    services.DebugLog.Close();
  }
  throw platform::ProgramExit{0};
}

}  // namespace qeb::screen

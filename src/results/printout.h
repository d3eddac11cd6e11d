// A printout on the printer (platform/printer.h): opened for one result,
// report or set of prescriptions, written line by line with CR LF, ended
// with a form feed; with a print command, one print job. A printer that
// cannot be opened or started says so and prints nothing; one that fails
// part-way (a full disk, a reader that went away, a device that takes no
// data for a few seconds, a print command that ends with a failure) is told
// to the student once, when the printout ends, and the rest of the printout
// is dropped.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/printer.h"
#include "screen/screen.h"

namespace qeb::results {

inline constexpr std::string_view kPrinterNotReady = "Printer is not ready.  ";
inline constexpr std::string_view kPrinterFailed = "Printing stopped: the printer failed.  ";
inline constexpr char kFormFeed = 12;
// The print job's titles, followed by the student's name: the printout
// itself does not always name the student.
inline constexpr std::string_view kTestResultsJob = "Test Results: ";
inline constexpr std::string_view kSectionResultsJob = "Section Results: ";

struct Printout {
  platform::Printer printer;
  bool failed = false;  // a write failed; nothing more is sent
};

// Opens the printer for a print job of that title. When it cannot be
// opened: "Printer is not ready.  " and "Press any key to continue ..." on
// the status line, the key read into LastKey, and false.
bool OpenPrintout(screen::Screen& s, platform::FileSystem& fs, Printout& out, std::string_view title);
// A title centred on an 80-column printed line: 39 - (length div 2)
// blanks, at least one, then the title.
std::string CentredPrintLine(std::string_view title);

// One line and its CR LF; nothing once the printout has failed.
void PrintLine(Printout& out, std::string_view line = {});
// The form feed, the close, and the one message when a write or the close
// failed ("Printer is not ready." when the print command could not be run
// at all). LastKey is left as it was.
void ClosePrintout(screen::Screen& s, Printout& out);

}  // namespace qeb::results

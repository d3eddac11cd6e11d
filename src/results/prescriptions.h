// The prescriptions of a test's section: "QEB~PRE.FIL" holds a block per
// test ("#b" and its title) with a part per section ("#c" and its title);
// their lines name codes of "QEB~PRS.FIL" as "%" and two digits. They are
// shown on the screen or printed, followed by the general text of
// "TAMB.TXT".
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/text_file.h"
#include "results/prescription_codes.h"
#include "results/printout.h"
#include "results/results_state.h"
#include "screen/screen.h"

namespace qeb::results {

inline constexpr const char* kPrescriptionTextFile = "QEB~PRE.FIL";
inline constexpr const char* kGeneralTextFile = "TAMB.TXT";
inline constexpr std::string_view kPrescriptionsNotAvailable = "Prescriptions are not available.  ";
inline constexpr std::string_view kCantFindPrescriptions = "Can't find prescriptions.  ";
// A code text that names codes again is expanded this many times at most,
// so that a code naming itself cannot expand without end.
inline constexpr int kMaxCodeExpansions = 81;

// Where ShowPrescriptions writes: the screen, or an open printout.
enum class PrescriptionTarget { kScreen, kPrinter };

// Opens the prescription text file and positions it just after the "#c"
// line of sectionTitle within the "#b" block of testTitle (titles compared
// in capitals, the given titles without their trailing blanks). False, with
// the file closed, when the file, the block or the section is missing.
bool FindPrescriptionBlock(platform::FileSystem& fs, platform::TextFile& file, std::string_view testTitle,
                           std::string_view sectionTitle);

// The next prescription line of the block with its codes filled in; false
// at a line that begins with '#' or at the end of the file.
bool NextPrescriptionLine(platform::TextFile& file, const PrescriptionCodes& codes, std::string& line);

// Writes the prescriptions of the current test and section and then the
// general text: on the screen from row 10 (a key press between pages), or
// to printout (already open; the caller ends it). A missing list or block
// is said on the status line and waits for a key (into LastKey).
void ShowPrescriptions(screen::Screen& s, platform::FileSystem& fs, const ResultsState& results,
                       PrescriptionTarget where, Printout* printout);

}  // namespace qeb::results

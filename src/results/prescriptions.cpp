#include "results/prescriptions.h"

#include "results/section_choice.h"
#include "screen/message_sections.h"
#include "screen/screen_primitives.h"

namespace qeb::results {

namespace {

constexpr std::size_t kLineCapacity = 81;
constexpr int kHeadingRow = 10;
constexpr int kFirstRow = 11;
constexpr int kLastRow = 20;  // reaching row 21 turns the page

// The next line that counts: a line is used only when more of the file
// follows it, since the files end with a line that carries no data.
bool ReadCountedLine(platform::TextFile& file, std::string& line) {
  if (file.Eof()) return false;
  line = file.ReadLine(kLineCapacity);
  return !file.Eof();
}

// Whether line is a marker of kind, such as "#b" before a test's title;
// lines of two characters or fewer are never markers.
bool IsMarker(const std::string& line, char kind) {
  return line.size() > 2 && line[0] == '#' && line[1] == kind;
}

// Writes the lines of one listing below "Prescriptions:", turning the page
// on the screen when the last row is used up.
struct ListingWriter {
  screen::Screen& s;
  PrescriptionTarget where;
  Printout* printout;
  int row = kHeadingRow;

  void ClearPage() { screen::ClearArea(s, screen::kInnerLeft, kFirstRow, screen::kInnerRight, 21); }
  void Heading() {
    if (where == PrescriptionTarget::kScreen) {
      screen::WriteAt(s, 3, kHeadingRow, "Prescriptions:");
      ClearPage();
    } else {
      PrintLine(*printout);
      PrintLine(*printout, "Prescriptions:");
    }
  }
  void Line(std::string_view text) {
    if (where == PrescriptionTarget::kPrinter) {
      PrintLine(*printout, "   " + std::string(text));
      return;
    }
    ++row;
    if (row > kLastRow) {
      screen::WaitAnyKey(s);
      ClearPage();
      row = kFirstRow;
    }
    screen::WriteAt(s, 3, row, text);
  }
  void EmptyLine() {
    if (where == PrescriptionTarget::kPrinter)
      PrintLine(*printout);
    else
      ++row;
  }
};

}  // namespace

bool FindPrescriptionBlock(platform::FileSystem& fs, platform::TextFile& file, std::string_view testTitle,
                           std::string_view sectionTitle) {
  const std::string test = screen::UpperCase(screen::TrimRight(testTitle));
  const std::string section = screen::UpperCase(screen::TrimRight(sectionTitle));
  file.Assign(fs, kPrescriptionTextFile);
  if (file.TryOpenRead() != 0) return false;
  std::string line;
  bool inBlock = false;
  while (ReadCountedLine(file, line)) {
    if (!inBlock) {
      inBlock = IsMarker(line, 'b') && screen::UpperCase(line.substr(2)) == test;
      continue;
    }
    if (IsMarker(line, 'c') && screen::UpperCase(line.substr(2)) == section) return true;
    if (IsMarker(line, 'b')) break;  // the test's block has ended
  }
  file.Close();
  return false;
}

bool NextPrescriptionLine(platform::TextFile& file, const PrescriptionCodes& codes, std::string& line) {
  if (!ReadCountedLine(file, line) || (!line.empty() && line[0] == '#')) return false;
  for (int expansions = 0; expansions < kMaxCodeExpansions; ++expansions) {
    const std::size_t percent = line.find('%');
    if (percent == std::string::npos) break;
    const std::string code = line.substr(percent + 1, 2);
    line.replace(percent, 1 + code.size(), LookupPrescriptionCode(codes, code));
    if (line.size() > kLineCapacity) line.resize(kLineCapacity);
  }
  return true;
}

void ShowPrescriptions(screen::Screen& s, platform::FileSystem& fs, const ResultsState& results,
                       PrescriptionTarget where, Printout* printout) {
  if (results.Codes.empty()) {
    s.LastKey = screen::WaitAnyKey(s, kPrescriptionsNotAvailable);
    return;
  }
  platform::TextFile block;
  if (!FindPrescriptionBlock(fs, block, results.CurrentTestTitle, CurrentSectionTitle(results))) {
    s.LastKey = screen::WaitAnyKey(s, kCantFindPrescriptions);
    return;
  }
  ListingWriter out{s, where, printout};
  out.Heading();
  std::string line;
  while (NextPrescriptionLine(block, results.Codes, line)) out.Line(line);
  block.Close();

  platform::TextFile general;
  general.Assign(fs, kGeneralTextFile);
  if (general.TryOpenRead() != 0) return;
  out.EmptyLine();
  while (screen::ReadMessageLine(general, line))
    if (line.empty() || line[0] != '#') out.Line(line);
  general.Close();
}

}  // namespace qeb::results

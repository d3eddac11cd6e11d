// A run's state over a scratch data directory with prescription files, a
// test "Storage Basics" whose section "Disks" was chosen last, and the
// student ANN LEE signed on.
#pragma once

#include <string>
#include <vector>

#include "results/prescription_codes.h"
#include "screen/menu_record.h"
#include "students/student_record.h"
#include "support/qeb_rig.h"

namespace qeb::results::testing {

// Lines ended by CR LF, with the closing line that carries no data.
inline std::string TextLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text + "#END#\r\n";
}

struct ResultsRig : support::QebRig {
  explicit ResultsRig(std::vector<std::string> titles = {"Disks", "Tapes"})
      : QebRig(support::DataSetPlan{{}, {}, {{"ANN LEE", 0}}, {}}) {
    Open();
    q.results.CurrentTestTitle = "Storage Basics  ";
    screen::MenuReset(q.results.SectionMenu);
    for (std::size_t i = 0; i < titles.size(); ++i) {
      screen::MenuItem& item = q.results.SectionMenu.Item(static_cast<int>(i + 1));
      item.Lines[0] = std::string(" ") + static_cast<char>('A' + i) + " - " + titles[i] + "      ";
    }
    q.results.SectionMenu.ItemCount = static_cast<std::int16_t>(titles.size() + 2);
    q.results.LastSectionChoice = 1;
  }
  // Writes the code file and loads it as startup does.
  void Codes(const std::vector<std::string>& lines) {
    dir.WriteFile(kPrescriptionCodeFile, TextLines(lines));
    LoadPrescriptions(q.m.files, q.results.Codes);
  }
};

}  // namespace qeb::results::testing

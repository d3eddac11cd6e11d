// The choice of a section: a boxed menu of the chosen test's chapters,
// lettered A to J, with " Options " and " Quit " below. The menu also keeps
// the test's title and the item chosen last, from which the results, the
// section report and the prescriptions take the titles they show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/line_list.h"
#include "results/results_state.h"
#include "screen/menu_record.h"
#include "screen/screen.h"

namespace qeb::results {

inline constexpr int kMaxSections = 10;  // letters A-J
inline constexpr std::string_view kSelectSection = "Select the section for which you want to ";

// What the student is about to do with the section, and what ChooseSection
// reports when the student goes back to the test's options instead.
enum SectionMode : std::int16_t { kBackToOptions = 0, kTakeTest = 1, kSeeReport = 2 };

// Fills the section items of menu from the chapter pairs (key node, title
// node) that begin at chapters, at most ten, padded to a common width that
// is at least the menu title's length + 2, centred on column 40. Returns
// that width.
std::int16_t FillSectionMenu(screen::MenuRecord& menu, const common::LineNode* chapters);

// Shows the section menu of the test titled by titleNode and lets the
// student choose. On return either sectionNode is the chosen pair's key
// node, or mode is kBackToOptions. start is the item highlighted first.
// " Quit " ends the run (common::ExitRequest).
void ChooseSection(screen::Screen& s, ResultsState& r, const common::LineNode& titleNode,
                   common::LineNode* chapters, std::int16_t& start, common::LineNode*& sectionNode,
                   std::int16_t& mode);

// The chosen section's title as its menu item shows it, after " A - ",
// with the blanks that pad the item.
std::string ChosenSectionText(const ResultsState& r);
// The same without the padding blanks: the title the results, the report
// and the prescriptions show and look up.
std::string CurrentSectionTitle(const ResultsState& r);

}  // namespace qeb::results

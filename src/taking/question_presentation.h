// One question on the screen: its text in the work area, its choices as the
// items of the answer menu together with " Skip the question " and
// " Cancel the test " on row 21. The menu is filled, not drawn.
#pragma once

#include <string>
#include <string_view>

#include "common/services.h"
#include "itemdb/item_db.h"
#include "screen/menu_record.h"
#include "screen/screen.h"

namespace qeb::taking {

inline constexpr std::string_view kLoadingQuestion = "Loading question ...";
inline constexpr int kQuestionColumn = 5;
inline constexpr int kMaxChoices = 10;         // A-J
inline constexpr int kMaxQuestionLines = 16;   // from the item's fourth line on
inline constexpr int kQuestionNoticeRow = 21;  // where a question that cannot be shown is named

// Fetches the question's item by key and shows it. answerKey receives the
// item's second line. False, after telling the student on row 21 and
// waiting for a key, when the question cannot be shown: no item or fewer
// than four lines, a layout that does not fit the work area (more than ten
// choices, a choice of more than four lines, more than sixteen lines, a
// line past column 79, a first choice on the top row of the work area), or
// an answer key whose first letter names none of its choices.
bool PresentQuestion(screen::Screen& s, common::Services& services, itemdb::ItemDb& db, std::string_view key,
                     std::string& answerKey, screen::MenuRecord& menu);

}  // namespace qeb::taking

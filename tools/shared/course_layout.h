// Lays a course out as the program reads it: the items of each bank with
// their lines (test item, chapter items, question items), and the lines of
// the message and prescription files. Everything the program could not
// show is refused here, before a single file is written.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "common/line_list.h"
#include "itemdb/key_file.h"
#include "screen/menu_record.h"
#include "screen/program_menus.h"
#include "screen/screen_primitives.h"
#include "shared/course_model.h"
#include "shared/diagnostics.h"
#include "students/student_record.h"

namespace qeb::course {

// Screen limits of a question: lines from line 4 on are written from column
// 5 and must end by column 79; a choice gets one blank added behind each of
// its lines.
inline constexpr std::size_t kQuestionWidth = 75;
inline constexpr std::size_t kChoiceWidth = 74;
inline constexpr std::size_t kMaxQuestionLines = 16;
inline constexpr std::size_t kMaxChoiceLines = screen::kMaxItemLines;
inline constexpr int kMaxChoices = 10;
inline constexpr std::size_t kTestsPerMenu = screen::kTestsPerCourseMenu;
inline constexpr std::size_t kMaxTests = kTestsPerMenu * screen::kMaxCourseMenus;
inline constexpr std::size_t kMaxMenuChapters = 10;
inline constexpr std::size_t kMaxSectionKey = students::kSectionKeyCapacity;
inline constexpr std::size_t kMaxItemKey = itemdb::kMaxKeyLength;
inline constexpr std::size_t kMaxLine = common::kLineCapacity;
// Menu items read " A - " + title + " ". A course menu's box is the item
// plus its two borders, placed at column (80 - (item + 4)) div 2 + 1; a
// section menu's box starts at column 39 - W div 2, W its items' width.
// Either box must start right of the screen frame in column 1.
inline constexpr std::size_t kMaxTestTitle = 68;
inline constexpr std::size_t kMaxChapterTitle = 69;
// The exit items (" Sign-on " or " Options ", then " Quit ") are placed
// from the first item's column whatever the box; an item narrower than this
// lets " Quit " run over the box's right border.
inline constexpr std::size_t kMinMenuItem = 18;
inline constexpr std::size_t kMinLinkedMenuItem = 29;  // with the next-menu item before " Quit "
inline constexpr std::size_t kMessageWidth = 72;
inline constexpr std::size_t kMessagePage = screen::kWorkBottom - screen::kWorkTop + 1;
inline constexpr std::size_t kPrescriptionWidth = 77;
inline constexpr std::size_t kMaxItems = 32767;
inline constexpr const char* kClosingLine = "#END#";

struct Item {
  std::string key;
  std::vector<std::string> lines;  // line 1 is "#" + key
  SourcePlace place;
};

struct BankPlan {
  int bank = 0;
  std::string fileName;  // upper case, e.g. "GEO.BNK"
  std::vector<Item> items;
};

struct DataPlan {
  std::vector<BankPlan> banks;
  std::vector<std::string> messageFile;       // "QEB~MSG.TXT"
  std::vector<std::string> closingFile;       // "TAMB.TXT"
  std::vector<std::string> codeFile;          // "QEB~PRS.FIL"
  std::vector<std::string> prescriptionFile;  // "QEB~PRE.FIL"
  // The question keys the source named (the rest are made up from the
  // chapter key and the question's place): the question names file.
  std::set<std::string> questionNames;
};

DataPlan LayOutCourse(const Course& course, Diagnostics& diag);

// The question's lines from line 4 on, wrapped to fit; errors go to diag.
std::vector<std::string> LayOutQuestion(const Question& question, Diagnostics& diag);

// The test's item key for a bank file name ("GEO.BNK" -> "bgeo").
std::string TestKeyOf(const std::string& bankFile);

}  // namespace qeb::course

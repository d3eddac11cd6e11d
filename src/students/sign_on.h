// Sign-on: the student types a first and a last name, which joined with one
// blank become the StudentName, the student's key in the key file. Entering
// the test list then finds the student's record or offers to add the name.
#pragma once

#include <string>
#include <string_view>

#include "itemdb/item_db.h"
#include "screen/screen.h"
#include "students/student_state.h"

namespace qeb::students {

inline constexpr std::size_t kNameFieldLength = 16;
inline constexpr std::size_t kMaxStudentNameLength = 12;
inline constexpr int kNameFieldColumn = 28;
// After a typed letter that a name cannot hold, named on the status line;
// a letter the code page lacks, which the console cannot show, is told of by
// the second.
inline constexpr std::string_view kLetterNotInNames = " cannot be in a name.";
inline constexpr std::string_view kLetterOutsideCodePageNotInNames = "That letter cannot be in a name.";

inline constexpr std::string_view kStudentFileFull =
    "The Student file is full.  No new student can be added.";
inline constexpr std::string_view kCannotAddStudent =
    "Sorry, this name cannot be added to the list of students.";

// Asks for the names until they fit together in 12 characters; leaves
// StudentName empty when the student left with an empty name.
void SignOn(screen::Screen& s, StudentState& st);
// The line editor of one name at column 28 of the status line: letters
// (made capitals) and the apostrophe, at most 16, backspace, RETURN; ESC
// gives an empty field.
void NameField(screen::Screen& s, std::string& text);
// Capitals at the start of the text and after every character that is not
// a letter.
void Capitalise(std::string& text);

// Sets CurrentStudent (and StudentBuffer, CurrentRecord) from the key file
// and the student file, asking to add a name not yet known.
void FindOrAddStudent(screen::Screen& s, itemdb::ItemDb& db, StudentState& st);
// The "not yet recognized" question; on Y the new student's record is
// written and the name's key made to carry its record number.
void AskAddStudent(screen::Screen& s, itemdb::ItemDb& db, StudentState& st);
// StudentBuffer for a new student with the signed-on names.
bool FillNewStudent(screen::Screen& s, StudentState& st);

}  // namespace qeb::students

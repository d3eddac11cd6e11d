#include "students/sign_on.h"

#include "itemdb/key_search.h"
#include "platform/keyboard.h"
#include "platform/letter_case.h"
#include "screen/screen_primitives.h"
#include "students/student_file.h"
#include "students/student_notice.h"

namespace qeb::students {

namespace {

constexpr std::string_view kAddAnswers = "YN\x1b";

bool IsNameCharacter(std::uint8_t key) {
  return (key >= 'A' && key <= 'Z') || key == '\'';
}

bool IsLetter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

void ClearStatusLine(screen::Screen& s) {
  screen::ClearArea(s, screen::kInnerLeft, screen::kStatusRow, screen::kInnerRight, screen::kStatusRow);
}

void ClearRow21(screen::Screen& s) {
  screen::ClearArea(s, screen::kInnerLeft, kNoticeRow, screen::kInnerRight, kNoticeRow);
}

// The record number the new student's key is to carry, with the key made
// to carry it; -1 when nothing can be added. The name may end exactly on an
// entry that only leads to longer names (ANN LE after ANN LEE and ANN
// LEWIS), which then receives the new record; or the key may hold a record
// whose stored name has another length, whose number is then taken over.
// Neither may lead to a write at a negative record number.
std::int16_t NewStudentRecordNumber(itemdb::KeyFile& kf, const std::string& name, std::int32_t fileSize) {
  const auto next = static_cast<std::int16_t>(fileSize);
  if (fileSize < kMaxRecords && itemdb::AddKeyRecord(kf, name, next)) return next;
  std::int16_t held = kNoRecord;
  itemdb::KeySearch(kf, itemdb::kFindMode, name, held);
  return itemdb::KeyCurrentKey(kf) == name ? held : kNoRecord;
}

}  // namespace

void NameField(screen::Screen& s, std::string& text) {
  s.con.GotoXY(kNameFieldColumn, screen::kStatusRow);
  std::string field;
  for (;;) {
    // Keys are read one code at a time: the 0 of an arrow or function key
    // is ignored and its second code counts like a typed character.
    const std::uint8_t key = screen::UpCase(s.m.ReadKey());
    s.LastKey = key;
    if (key == platform::kEsc) {
      field.clear();
      break;
    }
    if (key == platform::kReturn) break;
    if (key == platform::kBackspace) {
      if (!field.empty()) {
        s.con.Write("\b \b");
        field.pop_back();
      }
    } else if (IsNameCharacter(key) && field.size() < kNameFieldLength) {
      s.con.Write(static_cast<char>(key));
      field.push_back(static_cast<char>(key));
    }
  }
  screen::FlushKeyboard(s);
  text = field;
}

void SignOn(screen::Screen& s, StudentState& st) {
  for (;;) {
    st.StudentName.clear();
    st.LastName.clear();
    screen::WriteAt(s, 3, kNoticeRow, "Press ESC to exit.");
    screen::WriteAt(s, 5, screen::kStatusRow, "Enter your FIRST name: ");
    NameField(s, st.FirstName);
    if (!st.FirstName.empty()) {
      ClearStatusLine(s);
      // The leading blank lines the colon up with the first prompt's.
      screen::WriteAt(s, 5, screen::kStatusRow, " Enter your LAST name: ");
      NameField(s, st.LastName);
      if (!st.LastName.empty()) st.StudentName = st.FirstName + " " + st.LastName;
    }
    if (st.StudentName.size() <= kMaxStudentNameLength) break;
    ClearStatusLine(s);
    screen::WriteAt(s, 3, kNoticeRow, "Sorry, " + st.StudentName + " is too long.  (Max: 12 letters)");
    screen::WaitAnyKey(s);
    ClearStatusLine(s);
    ClearRow21(s);
  }
  screen::ClearWorkArea(s);
}

void Capitalise(std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 0 || !IsLetter(text[i - 1])) {
      text[i] = platform::UpperLetter(text[i]);
    }
  }
}

void FindOrAddStudent(screen::Screen& s, itemdb::ItemDb& db, StudentState& st) {
  st.CurrentStudent = false;
  st.CurrentRecord = kNoRecord;
  std::int16_t recNo = kNoRecord;
  itemdb::KeySearch(db.keyFile, itemdb::kFindMode, st.StudentName, recNo);
  if (recNo == kNoRecord) {
    AskAddStudent(s, db, st);
  } else {
    ReadStudentRecord(st, recNo);
    st.CurrentStudent = true;
    st.CurrentRecord = recNo;
  }
  // A find that stopped inside a longer key (ANN LE finding ANN LEE) reads
  // a record that belongs to another name.
  if (st.CurrentStudent && st.StudentBuffer.Name.size() != st.StudentName.size()) AskAddStudent(s, db, st);
}

void AskAddStudent(screen::Screen& s, itemdb::ItemDb& db, StudentState& st) {
  st.CurrentStudent = false;
  st.CurrentRecord = kNoRecord;
  screen::WriteAt(s, 2, kNoticeRow, " '" + st.StudentName + "' is not yet recognized.");
  screen::WriteAt(s, 3, screen::kStatusRow, "Do you wish to add " + st.StudentName + "? (Y/N) ");
  screen::ChooseKey(s, 'N', static_cast<int>(st.StudentName.size()) + 30, screen::kStatusRow, kAddAnswers);
  screen::ClearWorkArea(s);
  ClearStatusLine(s);
  if (s.LastKey != 'Y') return;

  FillNewStudent(s, st);
  const std::int32_t fileSize = st.StudentFile.Size();
  const std::int16_t recNo = NewStudentRecordNumber(db.keyFile, st.StudentName, fileSize);
  if (recNo == kNoRecord) {
    ShowNotice(s, fileSize >= kMaxRecords ? kStudentFileFull : kCannotAddStudent);
    return;
  }
  WriteStudentRecord(st, recNo);
  st.CurrentStudent = true;
  st.CurrentRecord = recNo;
}

bool FillNewStudent(screen::Screen& s, StudentState& st) {
  ClearStatusLine(s);
  StudentRecord& record = st.StudentBuffer;
  record = StudentRecord{};
  record.Name = st.StudentName.substr(0, kNameCapacity);
  record.LastFirstName = (st.LastName + "/" + st.FirstName).substr(0, kLastFirstNameCapacity);
  Capitalise(record.LastFirstName);
  return true;
}

}  // namespace qeb::students

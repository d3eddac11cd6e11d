#include "students/sign_on.h"

#include <utility>

#include "itemdb/key_file.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/letter_case.h"
#include "screen/announce.h"
#include "screen/screen_primitives.h"
#include "storage/write_transaction.h"
#include "students/student_file.h"
#include "students/student_notice.h"

namespace qeb::students {

namespace {

constexpr std::string_view kAddAnswers = "YN\x1b";

bool IsNameCharacter(std::uint8_t key) {
  return platform::IsUpperLetter(static_cast<char>(key)) || key == '\'';
}

// A typed letter as the name field keeps it: A to Z in capitals, and the
// code page's accented letters that it has in capitals as those capitals.
std::uint8_t NameLetter(std::uint8_t key) {
  if (const auto capital = platform::Cp437Capital(key)) return *capital;
  return platform::UpperLetter(key);
}

// What the second code of a key without a character does in the name
// field: Left takes back a letter like Backspace, a letter outside the code
// page is named, and any other such key does nothing (code 0 is ignored).
std::uint8_t ExtendedKeyInName(std::uint8_t code) {
  if (code == platform::ext::kLeft) return platform::kBackspace;
  if (code == platform::ext::kLetterOutsideCodePage) return code;
  return 0;
}

// Where a letter the field cannot take is named, on the status line to the
// right of the field.
constexpr int kRefusedLetterColumn = kNameFieldColumn + static_cast<int>(kNameFieldLength) + 2;

// Gives the signed-on name a record of its own: the new record is written
// first and the key made to carry it after, so that a crash between the two
// leaves an unused record rather than a key past the end of the file. Yields
// the record number, or -1 when nothing can be added. A key that is present
// already keeps its record when that record holds this name (another
// terminal added the name a moment ago); a key whose record lies past the
// end of the file or holds another name (damage from before) is moved to
// the new record, so that nobody signs on as somebody else. A name that
// ends exactly on an entry that only leads to longer names (ANN LE after
// ANN LEE and ANN LEWIS) makes that entry carry the new record.
std::int16_t AddStudentRecord(itemdb::KeyFile& kf, StudentState& st, std::int32_t fileSize) {
  const std::string& name = st.StudentName;
  const itemdb::KeySearchResult found = kf.KeySearch(itemdb::KeySearchMode::kFind, name);
  const bool exact = found.outcome == itemdb::KeySearchOutcome::kFound ||
                     found.outcome == itemdb::KeySearchOutcome::kFoundNoRecord;
  if (found.outcome == itemdb::KeySearchOutcome::kFound && found.record < fileSize) {
    const StudentRecord mine = st.StudentBuffer;
    ReadStudentRecord(st, found.record);
    if (st.StudentBuffer.Name == name) return found.record;
    st.StudentBuffer = mine;
  }
  if (fileSize >= kMaxRecords) return kNoRecord;
  const auto recNo = static_cast<std::int16_t>(fileSize);
  WriteStudentRecord(st, recNo);
  if (exact) return kf.SetRecordAtCursor(recNo) ? recNo : kNoRecord;
  return kf.KeySearch(itemdb::KeySearchMode::kAdd, name, recNo).record;
}

// The stored record of the name's key when it holds exactly this name; a
// key past the end of the file (a crash before the record was written) or
// one whose record belongs to another name signs nobody on.
bool ReadOwnRecord(itemdb::ItemDb& db, StudentState& st) {
  storage::ReadHold hold(st.Directory);
  const std::int16_t recNo = db.keyFile.KeySearch(itemdb::KeySearchMode::kFind, st.StudentName).record;
  if (recNo == kNoRecord || recNo >= st.StudentFile.Size()) return false;
  ReadStudentRecord(st, recNo);
  if (st.StudentBuffer.Name != st.StudentName) return false;
  st.CurrentStudent = true;
  st.CurrentRecord = recNo;
  return true;
}

// What a key in the name field says: the name as it stands after a letter
// or Backspace, or why a letter was not taken.
void AnnounceNameKey(screen::Screen& s, const std::string& field, bool changed, bool refused) {
  if (changed) screen::Announce(s, field.empty() ? "blank" : field);
  if (refused)
    screen::Announce(s, screen::SpokenRow(s, screen::kStatusRow, kRefusedLetterColumn, screen::kInnerRight));
}

// The name field's prompt as the screen shows it, then what the row above
// the status line says.
void AnnouncePrompt(screen::Screen& s) {
  screen::Announce(s, screen::SpokenRow(s, screen::kStatusRow, screen::kInnerLeft, kNameFieldColumn - 1));
  screen::Announce(s, screen::SpokenRow(s, kNoticeRow, screen::kInnerLeft, screen::kInnerRight));
}

}  // namespace

void NameField(screen::Screen& s, std::string& text) {
  s.con.GotoXY(kNameFieldColumn, screen::kStatusRow);
  // The cursor shows where the typed name goes, and only there.
  struct ShownCursor {
    platform::Console& con;
    explicit ShownCursor(platform::Console& console) : con(console) { con.ShowCursor(true); }
    ~ShownCursor() { con.ShowCursor(false); }
    ShownCursor(const ShownCursor&) = delete;
    ShownCursor& operator=(const ShownCursor&) = delete;
  } shown(s.con);
  std::string field;
  bool refusal = false;   // a refused letter is named on the status line
  bool extended = false;  // the last code was the 0 of a key without a character
  for (;;) {
    // Keys are read one code at a time. A key without a character (0 and a
    // second code) never types a letter: its second code would be a letter
    // (Left K, Delete S), and a student mending a typo would sign on as
    // another name. Left takes back the last letter, as Backspace does;
    // every other such key is ignored whole.
    const std::uint8_t code = s.ReadKey();
    const bool second = std::exchange(extended, code == 0);
    const std::uint8_t key = second ? ExtendedKeyInName(code) : NameLetter(code);
    s.LastKey = key;
    if (refusal) {
      screen::ClearArea(s, kRefusedLetterColumn, screen::kStatusRow, screen::kInnerRight, screen::kStatusRow);
      s.con.GotoXY(kNameFieldColumn + static_cast<int>(field.size()), screen::kStatusRow);
      refusal = false;
    }
    if (key == platform::kEsc) {
      field.clear();
      break;
    }
    if (key == platform::kReturn) break;
    const std::size_t length = field.size();
    if (key == platform::kBackspace) {
      if (!field.empty()) {
        s.con.Write("\b \b");
        field.pop_back();
      }
    } else if ((IsNameCharacter(key) || (!second && platform::Cp437Capital(key))) &&
               field.size() < kNameFieldLength) {
      s.con.Write(static_cast<char>(key));
      field.push_back(static_cast<char>(key));
    } else if (second && code == platform::ext::kLetterOutsideCodePage) {
      // The console cannot show such a letter, so it is named by what it is.
      screen::WriteAt(s, kRefusedLetterColumn, screen::kStatusRow,
                      std::string(kLetterOutsideCodePageNotInNames));
      s.con.GotoXY(kNameFieldColumn + static_cast<int>(field.size()), screen::kStatusRow);
      refusal = true;
    } else if (!second && platform::IsCp437AccentedLetter(key)) {
      // Said rather than dropped, so that the student knows why the name
      // is shorter than typed.
      screen::WriteAt(s, kRefusedLetterColumn, screen::kStatusRow,
                      std::string(1, static_cast<char>(key)).append(kLetterNotInNames));
      s.con.GotoXY(kNameFieldColumn + static_cast<int>(field.size()), screen::kStatusRow);
      refusal = true;
    }
    AnnounceNameKey(s, field, field.size() != length, refusal);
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
    AnnouncePrompt(s);
    NameField(s, st.FirstName);
    if (!st.FirstName.empty()) {
      screen::ClearInnerRow(s, screen::kStatusRow);
      // The leading blank lines the colon up with the first prompt's.
      screen::WriteAt(s, 5, screen::kStatusRow, " Enter your LAST name: ");
      AnnouncePrompt(s);
      NameField(s, st.LastName);
      if (!st.LastName.empty()) st.StudentName = st.FirstName + " " + st.LastName;
    }
    if (st.StudentName.size() <= kMaxStudentNameLength) break;
    screen::ClearInnerRow(s, screen::kStatusRow);
    screen::WriteAt(s, 3, kNoticeRow, "Sorry, " + st.StudentName + " is too long.  (Max: 12 letters)");
    screen::WaitAnyKey(s);
    screen::ClearInnerRow(s, screen::kStatusRow);
    screen::ClearInnerRow(s, kNoticeRow);
  }
  screen::ClearWorkArea(s);
}

void Capitalise(std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 0 || !platform::IsLetter(text[i - 1])) {
      text[i] = platform::UpperLetter(text[i]);
    }
  }
}

void FindOrAddStudent(screen::Screen& s, itemdb::ItemDb& db, StudentState& st) {
  st.CurrentStudent = false;
  st.CurrentRecord = kNoRecord;
  // A find that stopped inside a longer key (ANN LE finding ANN LEE) reads
  // a record that belongs to another name: that name is asked to be added.
  if (!ReadOwnRecord(db, st)) AskAddStudent(s, db, st);
}

void AskAddStudent(screen::Screen& s, itemdb::ItemDb& db, StudentState& st) {
  st.CurrentStudent = false;
  st.CurrentRecord = kNoRecord;
  screen::WriteAt(s, 2, kNoticeRow, " '" + st.StudentName + "' is not yet recognized.");
  screen::WriteAt(s, 3, screen::kStatusRow, "Do you wish to add " + st.StudentName + "? (Y/N) ");
  screen::ChooseKey(s, 'N', static_cast<int>(st.StudentName.size()) + 30, screen::kStatusRow, kAddAnswers);
  screen::ClearWorkArea(s);
  screen::ClearInnerRow(s, screen::kStatusRow);
  if (s.LastKey != 'Y') return;

  FillNewStudent(s, st);
  std::int32_t fileSize = 0;
  std::int16_t recNo = kNoRecord;
  {
    // The record number is taken from the files as they are under the
    // lock, never from what was seen before another terminal wrote.
    storage::WriteTransaction tx(db.fs, st.Directory);
    fileSize = st.StudentFile.Size();
    recNo = AddStudentRecord(db.keyFile, st, fileSize);
    if (recNo != kNoRecord) {
      tx.Commit();
    } else {
      tx.RollBack();
    }
  }
  if (recNo == kNoRecord) {
    ShowNotice(s, fileSize >= kMaxRecords ? kStudentFileFull : kCannotAddStudent);
    return;
  }
  st.CurrentStudent = true;
  st.CurrentRecord = recNo;
}

bool FillNewStudent(screen::Screen& s, StudentState& st) {
  screen::ClearInnerRow(s, screen::kStatusRow);
  StudentRecord& record = st.StudentBuffer;
  record = StudentRecord{};
  record.Name = st.StudentName.substr(0, kNameCapacity);
  record.LastFirstName = (st.LastName + "/" + st.FirstName).substr(0, kLastFirstNameCapacity);
  Capitalise(record.LastFirstName);
  return true;
}

}  // namespace qeb::students

#include "students/sign_on.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "itemdb/key_file.h"
#include "platform/io_error.h"
#include "student_bytes.h"
#include "students/student_file.h"
#include "support/golden.h"
#include "support/qeb_rig.h"

namespace qeb::students {
namespace {

using support::QebRig;
using testing::Bytes;
using testing::Student;

const std::string kBlankRow(80, ' ');

std::int16_t Find(QebRig& rig, const std::string& key) {
  return rig.q.db.keyFile.KeySearch(itemdb::KeySearchMode::kFind, key).record;
}

std::string StudentFileBytes(QebRig& rig) {
  return rig.dir.ReadFile(kStudentFileName);
}

// A data directory with the given student keys and records.
struct StudentsRig : QebRig {
  StudentsRig(std::vector<std::pair<std::string, std::int16_t>> keys, const std::vector<std::string>& records)
      : QebRig(Plan(std::move(keys))) {
    std::string bytes;
    for (const std::string& name : records) bytes += Bytes(Student(name));
    if (!records.empty()) dir.WriteFile(kStudentFileName, bytes);
    Open();
  }
  static support::DataSetPlan Plan(std::vector<std::pair<std::string, std::int16_t>> keys) {
    support::DataSetPlan plan;
    plan.otherKeys = std::move(keys);
    return plan;
  }
  void SignedOnAs(const std::string& first, const std::string& last) {
    q.students.FirstName = first;
    q.students.LastName = last;
    q.students.StudentName = first + " " + last;
  }
};

struct NameCase {
  const char* script;
  std::string text;
  std::string echo;  // row 23 from column 28
};

TEST(NameField, AcceptsLettersAndApostropheAsCapitals) {
  const std::vector<NameCase> cases = {
      {"ann<CR>", "ANN", "ANN"},
      {"O'neil<CR>", "O'NEIL", "O'NEIL"},
      {"a1 -b.<TAB>c<CR>", "ABC", "ABC"},
      {"abc<BS>d<CR>", "ABD", "ABD "},
      {"<BS><BS>x<CR>", "X", "X"},
      {"ab<BS><BS><BS>c<CR>", "C", "C "},
      {"abcdefghijklmnopqrs<CR>", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP "},
      // Keys without a character arrive as 0 and a second code that is
      // the code of a letter (up H, left K, Insert R, ...): none of them
      // types it. Left takes back a letter as Backspace does; the others
      // do nothing.
      {"<UP>a<DOWN><RIGHT><INS><DEL><HOME><END><PGUP><PGDN><F1>b<CR>", "AB", "AB "},
      {"dam<LEFT><LEFT>n<CR>", "DN", "DN "},
      {"<LEFT>x<C-LEFT><C-HOME><F10>y<CR>", "XY", "XY "},
      {"<CR>", "", " "},
      // The code page's letters that it has in capitals, typed small or
      // capital, become those capitals.
      // (The field holds code page bytes; the row reads as UTF-8.)
      {"josé<CR>", "JOS\x90", "JOSÉ"},
      {"Müller<CR>", "M\x9aLLER", "MÜLLER"},
      {"éüöäñçåæÉÜÖÄÑÇÅÆ<CR>", "\x90\x9a\x99\x8e\xa5\x80\x8f\x92\x90\x9a\x99\x8e\xa5\x80\x8f\x92",
       "ÉÜÖÄÑÇÅÆÉÜÖÄÑÇÅÆ"},
      // A second code of a key without a character is never such a letter:
      // Ctrl-PgUp (0, 132), Ctrl-Down (0, 145), F12 (0, 134).
      {"<C-PGUP><C-DOWN><F12>a<CR>", "A", "A"},
  };
  for (const NameCase& c : cases) {
    QebRig rig{support::DataSetPlan{}};
    rig.Type(c.script);
    std::string text = "old";
    NameField(rig.q.screen, text);
    EXPECT_EQ(text, c.text) << c.script;
    EXPECT_EQ(rig.Row(23).substr(27, c.echo.size()), c.echo) << c.script;
    EXPECT_EQ(rig.q.screen.LastKey, ' ') << c.script;
    EXPECT_TRUE(rig.pc.keys.Finished()) << c.script;
  }
}

// A letter the field cannot take is named on the status line, right of the
// field, until the next key; the cursor stays in the field.
TEST(NameField, NamesALetterItCannotTake) {
  struct Case {
    const char* typed;  // the refused letter, a snapshot, one more letter
    const char* name;
    std::string told;  // the field and the status line right of it while told
  };
  const std::vector<Case> cases = {
      {"zoë<SNAP:told>e<SNAP:gone><CR>", "ZOE", "ZO" + std::string(16, ' ') + "ë cannot be in a name."},
      // A letter code page 437 lacks cannot be shown to be named: the
      // status line says what it is instead.
      {"paweł<SNAP:told>l<SNAP:gone><CR>", "PAWEL",
       "PAWE" + std::string(14, ' ') + "That letter cannot be in a name."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QebRig rig{support::DataSetPlan{}};
    rig.Type(c.typed);
    std::string text;
    NameField(rig.q.screen, text);
    EXPECT_EQ(text, c.name);
    const std::size_t shown = std::string_view(c.name).size() - 1;
    const platform::ScreenImage& told = rig.Snap("told");
    EXPECT_EQ(platform::ScreenRow(told, 23).substr(27, c.told.size()), c.told);
    EXPECT_EQ(told.cursorColumn, 28 + static_cast<int>(shown));
    EXPECT_EQ(told.cursorRow, 23);
    EXPECT_EQ(platform::ScreenRow(rig.Snap("gone"), 23).substr(27, 50),
              c.name + std::string(50 - shown - 1, ' '));
  }
}

TEST(NameField, StopsTheCursorAfterTheSixteenthCharacter) {
  QebRig rig{support::DataSetPlan{}};
  rig.Type("abcdefghijklmnopq<SNAP:full><CR>");
  std::string text;
  NameField(rig.q.screen, text);
  EXPECT_EQ(rig.Snap("full").cursorColumn, 44);
  EXPECT_EQ(rig.Snap("full").cursorRow, 23);
}

// The cursor shows while a name is typed and nowhere else: a terminal (or
// a browser's) would otherwise show a block in the top-left corner.
TEST(NameField, ShowsTheCursorOnlyWhileANameIsTyped) {
  QebRig rig{support::DataSetPlan{}};
  EXPECT_FALSE(rig.q.screen.con.Image().cursorShown);
  rig.Type("ab<SNAP:typing><CR>");
  std::string text;
  NameField(rig.q.screen, text);
  EXPECT_TRUE(rig.Snap("typing").cursorShown);
  EXPECT_FALSE(rig.q.screen.con.Image().cursorShown);
}

TEST(NameField, EscapeEmptiesTheFieldButLeavesTheEcho) {
  QebRig rig{support::DataSetPlan{}};
  rig.Type("abc<ESC>");
  std::string text = "old";
  NameField(rig.q.screen, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(rig.Row(23).substr(27, 3), "ABC");
}

TEST(NameField, DropsKeysTypedAheadOfTheReturn) {
  QebRig rig{support::DataSetPlan{}};
  rig.Type("{ab<CR>cd}");
  std::string text;
  NameField(rig.q.screen, text);
  EXPECT_EQ(text, "AB");
  EXPECT_TRUE(rig.pc.keys.Finished());
}

struct SignOnCase {
  const char* script;
  std::string studentName;
};

TEST(SignOn, JoinsTheNamesOrLeavesAnEmptyName) {
  const std::vector<SignOnCase> cases = {
      {"ann<CR>lee<CR>", "ANN LEE"},
      {"anna<CR>lee<CR>", "ANNA LEE"},
      {"abcde<CR>fghijk<CR>", "ABCDE FGHIJK"},  // 12 characters: the most
      {"<CR>", ""},
      {"<ESC>", ""},
      {"ann<CR><CR>", ""},
      {"ann<CR><ESC>", ""},
  };
  for (const SignOnCase& c : cases) {
    QebRig rig{support::DataSetPlan{}};
    rig.Type(c.script);
    SignOn(rig.q.screen, rig.q.students);
    EXPECT_EQ(rig.q.students.StudentName, c.studentName) << c.script;
    EXPECT_TRUE(rig.pc.keys.Finished()) << c.script;
    for (int row : {21, 23}) EXPECT_EQ(rig.Row(row).substr(1, 78), kBlankRow.substr(1, 78)) << c.script;
  }
}

TEST(SignOn, ShowsBothPromptsWithTheirColonsInLine) {
  QebRig rig{support::DataSetPlan{}};
  rig.Type("<SNAP:first>ann<CR><SNAP:last>lee<CR>");
  SignOn(rig.q.screen, rig.q.students);
  EXPECT_EQ(platform::ScreenRow(rig.Snap("first"), 21).substr(2, 18), "Press ESC to exit.");
  EXPECT_EQ(platform::ScreenRow(rig.Snap("first"), 23).substr(4, 23), "Enter your FIRST name: ");
  EXPECT_EQ(platform::ScreenRow(rig.Snap("last"), 23).substr(4, 23), " Enter your LAST name: ");
  EXPECT_EQ(rig.Snap("last").cursorColumn, 28);
  EXPECT_EQ(rig.q.students.FirstName, "ANN");
  EXPECT_EQ(rig.q.students.LastName, "LEE");
}

TEST(SignOn, RejectsANameLongerThanTwelveAndAsksAgain) {
  QebRig rig{support::DataSetPlan{}};
  rig.Type("elizabeth<CR>lee<CR><SNAP:too_long>x<SNAP:again>anna<CR>lee<CR>");
  SignOn(rig.q.screen, rig.q.students);
  support::ExpectScreen(rig.Snap("too_long"), "students/sign_on_too_long");
  EXPECT_EQ(platform::ScreenRow(rig.Snap("too_long"), 21).substr(2, 52),
            "Sorry, ELIZABETH LEE is too long.  (Max: 12 letters)");
  EXPECT_EQ(platform::ScreenRow(rig.Snap("again"), 23).substr(4, 23), "Enter your FIRST name: ");
  EXPECT_EQ(platform::ScreenRow(rig.Snap("again"), 23).substr(27), std::string(53, ' '));
  EXPECT_EQ(rig.q.students.StudentName, "ANNA LEE");
}

TEST(Capitalise, RaisesTheFirstLetterOfEveryWord) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"lee/ann", "Lee/Ann"},     {"LEE/ANN", "LEE/ANN"}, {"o'neil/mary", "O'Neil/Mary"},
      {"mc donald", "Mc Donald"}, {"a1b", "A1B"},         {"", ""},
  };
  for (auto [text, expected] : cases) {
    Capitalise(text);
    EXPECT_EQ(text, expected);
  }
}

TEST(FindOrAddStudent, AKnownStudentIsReadWithoutAQuestion) {
  StudentsRig rig({{"BOB ROY", 0}, {"ANN LEE", 1}}, {"BOB ROY", "ANN LEE"});
  rig.SignedOnAs("ANN", "LEE");
  FindOrAddStudent(rig.q.screen, rig.q.db, rig.q.students);
  EXPECT_TRUE(rig.q.students.CurrentStudent);
  EXPECT_EQ(rig.q.students.CurrentRecord, 1);
  EXPECT_EQ(rig.q.students.StudentBuffer.Name, "ANN LEE");
  EXPECT_EQ(rig.pc.keys.KeysRead(), 0u);
  EXPECT_EQ(rig.Row(21), kBlankRow);
}

TEST(FindOrAddStudent, AddsANewStudentOnYes) {
  StudentsRig rig({}, {});
  rig.SignedOnAs("ANN", "LEE");
  rig.Type("<SNAP:question>y<CR>");
  FindOrAddStudent(rig.q.screen, rig.q.db, rig.q.students);
  support::ExpectScreen(rig.Snap("question"), "students/add_question");
  EXPECT_EQ(platform::ScreenRow(rig.Snap("question"), 21).substr(1, 33), " 'ANN LEE' is not yet recognized.");
  EXPECT_EQ(platform::ScreenRow(rig.Snap("question"), 23).substr(2, 35),
            "Do you wish to add ANN LEE? (Y/N) N");
  EXPECT_EQ(rig.Snap("question").cursorColumn, 37);

  EXPECT_TRUE(rig.q.students.CurrentStudent);
  EXPECT_EQ(rig.q.students.CurrentRecord, 0);
  EXPECT_EQ(Find(rig, "ANN LEE"), 0);
  // Name, LastFirstName, Reserved with zeros behind their lengths; links -1.
  const std::string expected = std::string("\x07") + "ANN LEE" + std::string(6, '\0') + "\x07" + "LEE/ANN" +
                               std::string(18, '\0') + std::string(14, '\0') + std::string(4, '\xFF');
  EXPECT_EQ(StudentFileBytes(rig), expected);
  EXPECT_EQ(rig.Row(21), kBlankRow);
  EXPECT_EQ(rig.Row(23), kBlankRow);
}

TEST(FindOrAddStudent, AppendsBehindTheStudentsThereAre) {
  StudentsRig rig({{"BOB ROY", 0}}, {"BOB ROY"});
  rig.SignedOnAs("ANN", "LEE");
  rig.Type("y<CR>");
  FindOrAddStudent(rig.q.screen, rig.q.db, rig.q.students);
  EXPECT_EQ(rig.q.students.CurrentRecord, 1);
  EXPECT_EQ(Find(rig, "ANN LEE"), 1);
  EXPECT_EQ(StudentFileBytes(rig).size(), 2 * kStudentRecordSize);
}

TEST(FindOrAddStudent, AnyOtherAnswerSignsNobodyOn) {
  for (const char* script : {"n<CR>", "<CR>", "<ESC>"}) {
    StudentsRig rig({}, {});
    rig.SignedOnAs("ANN", "LEE");
    rig.Type(script);
    FindOrAddStudent(rig.q.screen, rig.q.db, rig.q.students);
    EXPECT_FALSE(rig.q.students.CurrentStudent) << script;
    EXPECT_EQ(Find(rig, "ANN LEE"), -1) << script;
    EXPECT_EQ(StudentFileBytes(rig), "") << script;
  }
}

TEST(FindOrAddStudent, EscapeIsLeftInLastKey) {
  StudentsRig rig({}, {});
  rig.SignedOnAs("ANN", "LEE");
  rig.Type("<ESC>");
  FindOrAddStudent(rig.q.screen, rig.q.db, rig.q.students);
  EXPECT_EQ(rig.q.screen.LastKey, 27);
}

TEST(FindOrAddStudent, APrefixOfAnotherNameIsAskedForAndAdded) {
  // A find of ANN LE stops inside ANN LEE and reads her record, whose name
  // is longer: ANN LE is not known yet.
  StudentsRig rig({{"ANN LEE", 0}}, {"ANN LEE"});
  rig.SignedOnAs("ANN", "LE");
  rig.Type("<SNAP:question>y<CR>");
  FindOrAddStudent(rig.q.screen, rig.q.db, rig.q.students);
  EXPECT_NE(platform::ScreenRow(rig.Snap("question"), 21).find("'ANN LE' is not yet recognized."),
            std::string::npos);
  EXPECT_EQ(rig.q.students.CurrentRecord, 1);
  EXPECT_EQ(rig.q.students.StudentBuffer.Name, "ANN LE");
  EXPECT_EQ(Find(rig, "ANN LE"), 1);
  EXPECT_EQ(Find(rig, "ANN LEE"), 0);
}

TEST(FindOrAddStudent, ANameEndingOnABranchPointGetsTheNewRecord) {
  // ANN LEE and ANN LEWIS leave an entry ANN LE without a record, on which
  // the add of ANN LE ends exactly.
  StudentsRig rig({{"ANN LEE", 0}, {"ANN LEWIS", 1}}, {"ANN LEE", "ANN LEWIS"});
  rig.SignedOnAs("ANN", "LE");
  rig.Type("y<CR>");
  FindOrAddStudent(rig.q.screen, rig.q.db, rig.q.students);
  EXPECT_TRUE(rig.q.students.CurrentStudent);
  EXPECT_EQ(rig.q.students.CurrentRecord, 2);
  EXPECT_EQ(Find(rig, "ANN LE"), 2);
  EXPECT_EQ(Find(rig, "ANN LEE"), 0);
  EXPECT_EQ(Find(rig, "ANN LEWIS"), 1);
  ASSERT_EQ(StudentFileBytes(rig).size(), 3 * kStudentRecordSize);
  EXPECT_EQ(StudentFileBytes(rig).substr(2 * kStudentRecordSize, 7),
            "\x06"
            "ANN LE");
}

// A key left by a crash before its record was written, or one whose record
// holds another name: the name is asked to be added and gets a record of
// its own, and nobody signs on as the student whose record it named.
TEST(FindOrAddStudent, AKeyWithoutARecordOfItsNameGetsARecordOfItsOwn) {
  struct Case {
    const char* name;
    std::vector<std::string> records;  // the student file before
  } cases[] = {
      {"record past the end of the file", {"BOB ROY"}},
      {"record of a name of another length", {"BOB ROY", "ANN LEEX"}},
      {"record of a name of the same length", {"BOB ROY", "SUE KIM"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StudentsRig rig({{"BOB ROY", 0}, {"ANN LEE", 1}}, c.records);
    rig.SignedOnAs("ANN", "LEE");
    rig.Type("<SNAP:asked>y<CR>");
    FindOrAddStudent(rig.q.screen, rig.q.db, rig.q.students);
    EXPECT_NE(platform::ScreenRow(rig.Snap("asked"), 21).find("not yet recognized"), std::string::npos);
    const auto fresh = static_cast<std::int16_t>(c.records.size());
    EXPECT_TRUE(rig.q.students.CurrentStudent);
    EXPECT_EQ(rig.q.students.CurrentRecord, fresh);
    EXPECT_EQ(Find(rig, "ANN LEE"), fresh);
    const std::string file = StudentFileBytes(rig);
    ASSERT_EQ(file.size(), (c.records.size() + 1) * kStudentRecordSize);
    EXPECT_EQ(file.substr(fresh * kStudentRecordSize, 8),
              "\x07"
              "ANN LEE");
    for (std::size_t n = 0; n < c.records.size(); ++n)  // every other record is left alone
      EXPECT_EQ(file.substr(n * kStudentRecordSize + 1, c.records[n].size()), c.records[n]);
    // The next sign-on of the name finds its own record without a question.
    rig.SignedOnAs("ANN", "LEE");
    FindOrAddStudent(rig.q.screen, rig.q.db, rig.q.students);
    EXPECT_EQ(rig.q.students.CurrentRecord, fresh);
  }
}

TEST(FindOrAddStudent, AFullStudentFileAddsNothing) {
  StudentsRig rig({}, {});
  rig.dir.WriteFile(kStudentFileName, std::string(kMaxRecords * kStudentRecordSize, '\0'));
  rig.SignedOnAs("ANN", "LEE");
  rig.Type("y<CR><SNAP:full>x");
  FindOrAddStudent(rig.q.screen, rig.q.db, rig.q.students);
  EXPECT_FALSE(rig.q.students.CurrentStudent);
  EXPECT_NE(platform::ScreenRow(rig.Snap("full"), 21).find(kStudentFileFull), std::string::npos);
  EXPECT_EQ(Find(rig, "ANN LEE"), -1);
  EXPECT_EQ(StudentFileBytes(rig).size(), kMaxRecords * kStudentRecordSize);
  EXPECT_EQ(rig.Row(21), kBlankRow);
}

TEST(FindOrAddStudent, StudentFileFailuresEndTheProgramWithTheIoErrorReport) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::int16_t>> keys;
    platform::FileOpKind failing;  // on the student file; kOpen: none
    const char* script;
  };
  const std::vector<Case> cases = {
      {"failed read of a known student", {{"ANN LEE", 0}}, platform::FileOpKind::kRead, ""},
      {"failed write of a new student", {}, platform::FileOpKind::kWrite, "y<CR>"},
  };
  for (const Case& c : cases) {
    StudentsRig rig(c.keys, {"ANN LEE"});
    rig.SignedOnAs("ANN", "LEE");
    rig.pc.machine.files.SetFaultHook([&c](const platform::FileOp& op) {
      return op.kind == c.failing && op.kind != platform::FileOpKind::kOpen && op.name == kStudentFileName
                 ? platform::kDiskReadError
                 : 0;
    });
    rig.Type(c.script);
    EXPECT_THROW(FindOrAddStudent(rig.q.screen, rig.q.db, rig.q.students), platform::IoError) << c.name;
  }
}

TEST(FillNewStudent, SetsTheNamesAndNoResponses) {
  StudentsRig rig({}, {});
  rig.SignedOnAs("MARY", "O'NEIL");
  rig.q.students.StudentBuffer.Reserved = "junk";
  rig.q.students.StudentBuffer.FirstResponse = 7;
  EXPECT_TRUE(FillNewStudent(rig.q.screen, rig.q.students));
  const StudentRecord& record = rig.q.students.StudentBuffer;
  EXPECT_EQ(record.Name, "MARY O'NEIL");
  EXPECT_EQ(record.LastFirstName, "O'NEIL/MARY");
  EXPECT_EQ(record.Reserved, "");
  EXPECT_EQ(record.FirstResponse, -1);
  EXPECT_EQ(record.LastResponse, -1);
}

}  // namespace
}  // namespace qeb::students

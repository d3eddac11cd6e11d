/*
 * Reads a compiled data directory back into a Course. Reader pairs the item database with the
 * diagnostics and the directory name. ReadDataDirectory walks the bank directory, fetches each
 * bank's test item, the chapter items listed from its third line on and the question items listed
 * from each chapter's fourth line on, and names one question file per chapter inside a folder
 * taken from the test key. Once the database is closed, the message file, TAMB.TXT, the
 * prescription codes and QEB~PRE.FIL fill in the texts. Parts that cannot be read only warn; an
 * unusable directory or an I/O error is an error, and the course read so far is returned.
 */
#include "shared/data_dir_reader.h"

#include <algorithm>

#include "common/line_list.h"
#include "itemdb/item_db.h"
#include "itemdb/item_db_open.h"
#include "platform/io_error.h"
#include "platform/letter_case.h"
#include "platform/text_file.h"
#include "results/prescription_codes.h"
#include "screen/message_sections.h"
#include "shared/course_layout.h"
#include "shared/data_dir.h"
#include "shared/question_shape.h"

namespace qeb::course {

namespace {

constexpr std::size_t kTextLineCapacity = 81;

struct Reader {
  itemdb::ItemDb& db;
  Diagnostics& diag;
  std::string dir;

  // All lines of the item in order, the "#" + key line first; an empty vector when the fetch
  // yields no list.
  std::vector<std::string> Fetch(const std::string& key) {
    common::LineList lines = nullptr;
    int count = 0;
    itemdb::FetchItem(db, key, 0, lines, count);
    std::vector<std::string> out;
    for (common::LineNode* node = lines; node != nullptr; node = node->Next) out.push_back(node->Text);
    common::FreeLineList(db.nodes, lines);
    return out;
  }

  // The lines of a text file that the program reads: all but the last.
  std::vector<std::string> TextLines(const std::string& name) {
    platform::TextFile file;
    file.Assign(db.fs, name);
    std::vector<std::string> lines;
    // A file that cannot be opened yields no lines, so its sections come out empty.
    if (file.TryOpenRead() != 0) return lines;
    while (!file.Eof()) lines.push_back(file.ReadLine(kTextLineCapacity));
    file.Close();
    if (!lines.empty()) lines.pop_back();
    return lines;
  }
};

// Everything but letters, digits, '-' and '_' becomes '_': "geo.1" gives "geo_1".
std::string SafeFileName(const std::string& key) {
  std::string name;
  for (char c : key) {
    const bool plain = platform::IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_';
    name.push_back(plain ? c : '_');
  }
  return name;
}

std::vector<SourceLine> AsSource(const std::vector<std::string>& lines, const std::string& file) {
  std::vector<SourceLine> out;
  for (const std::string& line : lines) out.push_back({line, {file, 0}});
  return out;
}

// The text lines of one section: from its header to the next "#" line.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& name) {
  std::vector<std::string> out;
  const std::string header = "#" + name + "#";
  auto at =
      std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(header, 0) == 0; });
  if (at == lines.end()) return out;
  // The section ends at the next line starting with '#'; empty lines are kept and lines starting
  // with '!' are dropped.
  for (++at; at != lines.end() && (at->empty() || (*at)[0] != '#'); ++at) {
    if (!at->empty() && (*at)[0] == '!') continue;
    if (screen::IsMessagePageBreak(*at))
      out.push_back("%%P");
    else if (!screen::IsMessageControlLine(*at))  // the program never shows it
      out.push_back(*at);
  }
  // Page breaks at the end of a page are made again when the source is compiled.
  return out;
}

Question ReadQuestion(Reader& reader, const std::string& key, const std::string& file) {
  Question q;
  q.key = key;
  q.place = {file, 0};
  const std::vector<std::string> lines = reader.Fetch(key);
  if (lines.size() < 4) {
    reader.diag.Warn({file, 0}, "question \"" + key + "\" cannot be fetched or has fewer than 4 lines");
    return q;
  }
  q.answer = lines[1];
  q.note = lines[2];
  const std::vector<std::string> text(lines.begin() + 3, lines.end());
  // One kind per text line; every line is kept as read, and the warning only reports an unindented
  // continuation.
  const std::vector<QuestionLineKind> kinds = ClassifyQuestionLines(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (kinds[i] == QuestionLineKind::kContinuation && text[i][0] != ' ')
      reader.diag.Warn({file, 0},
                       "question \"" + key + "\": a continuation line without indentation gets indented");
    q.lines.push_back({kinds[i], text[i], {file, 0}});
  }
  return q;
}

}  // namespace

Course ReadDataDirectory(const std::string& dataDir, Diagnostics& diag) {
  Course course;
  platform::FileSystem files(dataDir);
  common::NodePool nodes;
  itemdb::ItemDb db(files, nodes);
  Reader reader{db, diag, dataDir};
  // Opening would make a missing bank list or key file, here in what may
  // be a course source given by mistake.
  if (auto problem = DataDirProblem(files)) {
    // The check runs before OpenItemDb, which would otherwise create missing files in the
    // directory.
    diag.Error({dataDir, 0}, *problem);
    return course;
  }
  try {
    itemdb::OpenItemDb(db);
    for (common::LineNode* bank = db.banks.BankDirectory; bank != nullptr; bank = bank->Next) {
      const std::string testKey = itemdb::FindTestItemKey(db, *bank);
      const std::vector<std::string> item =
          testKey.empty() ? std::vector<std::string>{} : reader.Fetch(testKey);
      if (item.empty()) {
        diag.Warn({dataDir, 0}, "bank " + bank->Text + " holds no test item");
        continue;
      }
      Test test;
      test.bank = bank->Number;
      // The bank file name follows the '#': "3#GEO.BNK" gives "GEO.BNK"; without '#', find gives
      // npos and npos + 1 is 0, so the whole text is taken.
      test.bankFile = bank->Text.substr(bank->Text.find('#') + 1);
      test.title = item.size() > 1 ? item[1] : "";
      // A test key that differs from the one derived from the bank file is only reported, and the
      // derived key is used for the folder.
      if (testKey != TestKeyOf(test.bankFile))
        diag.Warn({dataDir, 0},
                  "test \"" + testKey + "\" will be filed as \"" + TestKeyOf(test.bankFile) + "\"");
      // Dropping the leading 'b' of the test key gives the folder: "bgeo" becomes "geo".
      const std::string folder = SafeFileName(TestKeyOf(test.bankFile).substr(1));
      for (std::size_t i = 2; i < item.size(); ++i) {
        if (item[i].empty()) continue;
        const std::vector<std::string> chapterLines = reader.Fetch(item[i]);
        if (chapterLines.empty()) {
          diag.Warn({dataDir, 0},
                    "chapter \"" + item[i] + "\" of test \"" + test.title + "\" cannot be fetched");
          continue;
        }
        Chapter chapter;
        // substr(1) drops the "#" in front of the key on the item's first line.
        chapter.key = chapterLines[0].substr(1);
        chapter.title = chapterLines.size() > 1 ? chapterLines[1] : "";
        chapter.header = chapterLines.size() > 2 ? chapterLines[2] : "";
        const std::size_t number = test.chapters.size() + 1;
        // The number counts only the chapters fetched so far, padded to two digits: the first
        // gives "geo/01-<key>.txt", the tenth "10-".
        chapter.questionFile = folder + "/" + (number < 10 ? "0" : "") + std::to_string(number) + "-" +
                               SafeFileName(chapter.key) + ".txt";
        for (std::size_t q = 3; q < chapterLines.size(); ++q)
          if (!chapterLines[q].empty())
            chapter.questions.push_back(ReadQuestion(reader, chapterLines[q], chapter.questionFile));
        test.chapters.push_back(std::move(chapter));
      }
      course.tests.push_back(std::move(test));
    }
    itemdb::CloseItemDb(db);
  } catch (const platform::IoError& e) {
    diag.Error({dataDir, 0}, e.Report());
    return course;
  }

  // The text files are read through files, the same disk the closed database used.
  course.welcome = AsSource(Section(reader.TextLines("QEB~MSG.TXT"), "WELCOME"), "QEB~MSG.TXT");
  const std::vector<std::string> tamb = reader.TextLines("TAMB.TXT");
  course.closing = AsSource(Section(tamb, "CLOSING"), "TAMB.TXT");
  course.general = AsSource(Section(tamb, "GENERAL"), "TAMB.TXT");
  results::PrescriptionCodes codes;
  results::LoadPrescriptions(files, codes);
  for (const results::PrescriptionCode& code : codes)
    course.prescriptionCodes.emplace(code.Code,
                                     SourceLine{code.CodeText, {results::kPrescriptionCodeFile, 0}});

  // QEB~PRE.FIL is read as a sequence: "#b" + title picks a test and "#c" + title picks a chapter
  // of it, both compared by title ignoring case; any other '#' line ends the chapter, and plain
  // lines go to the chosen chapter. An unmatched title leaves nothing chosen, so its lines are
  // dropped.
  Test* test = nullptr;
  Chapter* chapter = nullptr;
  for (const std::string& line : reader.TextLines("QEB~PRE.FIL")) {
    if (line.size() > 2 && line.rfind("#b", 0) == 0) {
      auto found = std::find_if(course.tests.begin(), course.tests.end(), [&](const Test& t) {
        return platform::EqualIgnoringCase(t.title, std::string_view(line).substr(2));
      });
      test = found == course.tests.end() ? nullptr : &*found;
      chapter = nullptr;
    } else if (line.size() > 2 && line.rfind("#c", 0) == 0 && test != nullptr) {
      auto found = std::find_if(test->chapters.begin(), test->chapters.end(), [&](const Chapter& c) {
        return platform::EqualIgnoringCase(c.title, std::string_view(line).substr(2));
      });
      chapter = found == test->chapters.end() ? nullptr : &*found;
    } else if (!line.empty() && line[0] == '#') {
      chapter = nullptr;
    } else if (chapter != nullptr) {
      chapter->prescription.push_back({line, {"QEB~PRE.FIL", 0}});
    }
  }
  return course;
}

}  // namespace qeb::course

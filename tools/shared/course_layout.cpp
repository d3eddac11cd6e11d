#include "shared/course_layout.h"

#include <algorithm>
#include <map>
#include <set>

#include "itemdb/item_fetch.h"
#include "platform/letter_case.h"
#include "screen/message_sections.h"
#include "shared/choice_mix.h"
#include "shared/question_shape.h"
#include "shared/text_normalise.h"
#include "shared/word_wrap.h"
#include "students/sign_on.h"

namespace qeb::course {

namespace {

std::string Where(const SourcePlace& place) {
  return place.line > 0 ? place.file + ":" + std::to_string(place.line) : place.file;
}

// A DOS name of up to 8 characters with the extension ".BNK".
bool IsBankFileName(const std::string& name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos || dot == 0 || dot > 8 || name.substr(dot) != ".BNK") return false;
  for (std::size_t i = 0; i < dot; ++i) {
    const char c = name[i];
    const bool ok = platform::IsUpperLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '~';
    if (!ok) return false;
  }
  return true;
}

// Sign-on files a student under first name, one blank and last name, in
// capitals and apostrophes, at most 12 characters; an item key of that form
// would be taken for the student.
bool CouldBeStudentName(const std::string& key) {
  const std::size_t blank = key.find(' ');
  if (key.size() > students::kMaxStudentNameLength || blank == std::string::npos || blank == 0 ||
      blank + 1 == key.size())
    return false;
  for (std::size_t i = 0; i < key.size(); ++i)
    if (i != blank && !(platform::IsUpperLetter(key[i]) || key[i] == '\'')) return false;
  return true;
}

struct Layout {
  Diagnostics& diag;
  std::map<std::string, SourcePlace> keys;
  std::size_t itemCount = 0;
  SourcePlace firstTooMany;  // the item that the item index has no room for

  // A line of an item: within 80 characters, and never starting with "#",
  // which would end the item there.
  void CheckItemLine(const std::string& line, const SourcePlace& place, const std::string& what) {
    if (line.size() > kMaxLine)
      diag.Error(place,
                 what + " is " + std::to_string(line.size()) + " characters long; at most 80 fit a line");
    if (!line.empty() && line[0] == '#')
      diag.Error(place, what + " may not begin with \"#\": that would end the item");
  }

  void CheckKey(const std::string& key, const SourcePlace& place, std::size_t limit,
                const std::string& what) {
    if (key.empty()) {
      diag.Error(place, what + " is empty");
      return;
    }
    if (key.size() > limit) {
      const std::string why = limit == kMaxSectionKey ? " (it would never match in the section report)" : "";
      diag.Error(place, what + " \"" + key + "\" is " + std::to_string(key.size()) + " characters; at most " +
                            std::to_string(limit) + " are allowed" + why);
    }
    if (key[0] == '#' || key[0] == ' ')
      diag.Error(place, what + " \"" + key + "\" may not begin with \"#\" or a blank");
    if (CouldBeStudentName(key))
      diag.Error(place, what + " \"" + key + "\" has the form of a student's name; a student signing on as " +
                            key + " would be filed on this item's record");
    const auto [at, fresh] = keys.emplace(key, place);
    if (!fresh) diag.Error(place, "duplicate key \"" + key + "\" (first used at " + Where(at->second) + ")");
  }

  void CheckTitle(const std::string& title, const SourcePlace& place, const std::string& what,
                  std::size_t limit) {
    if (title.empty()) diag.Error(place, what + " is empty");
    if (title.size() > limit)
      diag.Error(place, what + " \"" + title + "\" is " + std::to_string(title.size()) +
                            " characters; at most " + std::to_string(limit) + " fit its menu");
    CheckItemLine(title, place, what);
  }

  Item NewItem(const std::string& key, const SourcePlace& place) {
    if (++itemCount == kMaxItems + 1) firstTooMany = place;
    return Item{key, {"#" + key}, place};
  }
};

// Wraps one source line into data lines; false (and an error) when a word is too wide.
bool Wrap(const QuestionLine& line, std::vector<std::string>& out, std::vector<QuestionLineKind>& kinds,
          Diagnostics& diag) {
  std::size_t width = kQuestionWidth;
  std::string indent;
  QuestionLineKind restKind = line.kind;
  if (line.kind == QuestionLineKind::kChoice) {
    width = kChoiceWidth;
    indent = "   ";  // the rest of a choice stands under its text, behind "A. "
    restKind = QuestionLineKind::kContinuation;
  } else if (line.kind == QuestionLineKind::kContinuation) {
    width = kChoiceWidth;
    indent = line.text.substr(0, line.text.find_first_not_of(' '));
  }
  const auto pieces = WrapLine(line.text, width, indent);
  if (!pieces) {
    diag.Error(line.place,
               "a word of this line is too long to wrap into " + std::to_string(width) + " columns");
    return false;
  }
  for (std::size_t i = 0; i < pieces->size(); ++i) {
    out.push_back((*pieces)[i]);
    kinds.push_back(i == 0 ? line.kind : restKind);
  }
  return true;
}

std::string KindName(QuestionLineKind kind) {
  switch (kind) {
    case QuestionLineKind::kChoice: return "a choice";
    case QuestionLineKind::kContinuation: return "a continuation of a choice";
    case QuestionLineKind::kEmpty: return "an empty line";
    default: return "question text";
  }
}

// The page-broken lines of a message section: "#NAME#n", the lines, "%%Pn"
// between pages, so that each page is centred as the program expects.
// A text that is only ever listed (the general text below the prescriptions)
// is not paged: the listing would show a "%%P" line as text.
std::size_t MessageSection(const std::string& name, const std::vector<SourceLine>& text, std::size_t width,
                           bool paged, std::vector<std::string>& out, Diagnostics& diag) {
  std::vector<std::vector<std::string>> pages(1);
  for (const SourceLine& line : text) {
    if (paged && screen::IsMessagePageBreak(line.text)) {
      pages.emplace_back();
      continue;
    }
    const auto pieces = WrapLine(line.text, width, "");
    if (!pieces) {
      diag.Error(line.place,
                 "a word of this line is too long to wrap into " + std::to_string(width) + " columns");
      continue;
    }
    for (const std::string& piece : *pieces) {
      if (!piece.empty() && (piece[0] == '#' || piece[0] == '!'))
        diag.Error(line.place,
                   "a text line may not begin with \"#\" or \"!\" (the program reads them as markers)");
      if (screen::IsMessageControlLine(piece))
        diag.Error(line.place,
                   "a text line may not begin with \"%%\" (the program skips it as a control line)");
      if (paged && pages.back().size() == kMessagePage) pages.emplace_back();
      pages.back().push_back(piece);
    }
  }
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::string count = std::to_string(pages[p].size());
    out.push_back(p == 0 ? "#" + name + "#" + count : "%%P" + count);
    out.insert(out.end(), pages[p].begin(), pages[p].end());
  }
  return pages.size();
}

// Checks the codes of a prescription line and gives its length once they are filled in.
std::size_t ExpandedLength(const SourceLine& line, const std::map<std::string, SourceLine>& codes,
                           Diagnostics& diag) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < line.text.size(); ++i) {
    if (line.text[i] != '%') {
      ++length;
      continue;
    }
    const std::string code = line.text.substr(i + 1, 2);
    const auto found = codes.find(code);
    if (found == codes.end()) {
      diag.Error(line.place, "\"%" + code + "\" names no prescription code (a \"%\" always starts a code)");
    } else {
      length += found->second.text.size();
    }
    i += 2;
  }
  return length;
}

// A course menu is as wide as the longest title so far (its width carries
// over from menu to menu); " Quit " must stay inside its box.
void CheckCourseMenuWidths(const std::vector<Test>& tests, Diagnostics& diag) {
  const std::size_t needed = tests.size() > kTestsPerMenu ? kMinLinkedMenuItem : kMinMenuItem;
  std::size_t item = 0;
  for (std::size_t t = 0; t < tests.size(); ++t) {
    item = std::max(item, tests[t].title.size() + 6);
    const bool lastOfMenu = t + 1 == tests.size() || (t + 1) % kTestsPerMenu == 0;
    if (lastOfMenu && item < needed) {
      diag.Warn(tests[t - t % kTestsPerMenu].place,
                "the course menu is too narrow for its exit items: \" Quit \" runs over its border (a test "
                "title of " +
                    std::to_string(needed - 6) + " characters or more avoids it)");
      return;
    }
  }
}

std::size_t ChoiceCount(const Question& question) {
  return static_cast<std::size_t>(
      std::count_if(question.lines.begin(), question.lines.end(),
                    [](const QuestionLine& line) { return line.kind == QuestionLineKind::kChoice; }));
}

// Answers that are mostly one letter let students answer by the letter
// rather than the question. answers holds the letters of the questions of
// three or more choices (true/false keeps its order everywhere). In a
// chapter of fewer than four such questions, or up to three quarters of
// them, a letter stands out too often by chance to be worth a warning.
void WarnOfOneAnswerLetter(const Chapter& chapter, const std::vector<char>& answers, Diagnostics& diag) {
  if (answers.size() < 4) return;
  std::map<char, std::size_t> counts;
  for (const char letter : answers) ++counts[letter];
  const auto most = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  if (most->second * 4 <= answers.size() * 3) return;
  diag.Warn(chapter.place, std::to_string(most->second) + " of the " + std::to_string(answers.size()) +
                               " answers of the chapter \"" + chapter.title + "\" are " +
                               std::string(1, most->first) +
                               ": students could answer by the letter; put the right answers at different "
                               "letters (qeb-make mixes the choices of GIFT and Moodle XML questions unless "
                               "mix_choices = false)");
}

}  // namespace

std::string TestKeyOf(const std::string& bankFile) {
  // The bank list names every bank file in capitals.
  return itemdb::BankKey(platform::UpperLetters(bankFile));
}

std::vector<std::string> LayOutQuestion(const Question& question, Diagnostics& diag) {
  std::vector<std::string> lines;
  std::vector<QuestionLineKind> kinds;
  std::vector<SourcePlace> places;
  for (const QuestionLine& line : question.lines) {
    const std::size_t before = lines.size();
    Wrap(line, lines, kinds, diag);
    places.resize(lines.size(), line.place);
    for (std::size_t i = before; i < lines.size(); ++i)
      if (!lines[i].empty() && lines[i][0] == '#')
        diag.Error(line.place, "a question line may not begin with \"#\": that would end the item");
  }
  // The answer menu starts on a slot on the row above choice A, showing the
  // first twenty characters of that row highlighted; an empty row there
  // keeps the question's text out of the highlight.
  const auto first = std::find(kinds.begin(), kinds.end(), QuestionLineKind::kChoice);
  if (first != kinds.end()) {
    const auto at = static_cast<std::size_t>(first - kinds.begin());
    if (at == 0 || !lines[at - 1].empty()) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::string());
      kinds.insert(kinds.begin() + static_cast<std::ptrdiff_t>(at), QuestionLineKind::kEmpty);
      const SourcePlace place = places[at];
      places.insert(places.begin() + static_cast<std::ptrdiff_t>(at), place);
    }
  }
  if (lines.size() > kMaxQuestionLines)
    diag.Error(question.place, "the question takes " + std::to_string(lines.size()) +
                                   " lines after wrapping; at most 16 fit the screen");
  // The program must read back exactly the shape that was meant.
  const std::vector<QuestionLineKind> read = ClassifyQuestionLines(lines);
  std::size_t choiceLines = 0;
  int choices = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    QuestionLineKind meant = kinds[i];
    if (lines[i].size() < 3 && meant == QuestionLineKind::kText && lines[i].empty())
      meant = QuestionLineKind::kEmpty;
    if (read[i] != meant) {
      diag.Error(places[i], "\"" + lines[i] + "\" would be read as " + KindName(read[i]) + ", not as " +
                                KindName(meant) +
                                (lines[i].size() < 3 ? " (lines under 3 characters stand alone)" : ""));
      continue;
    }
    if (meant == QuestionLineKind::kChoice) {
      ++choices;
      choiceLines = 0;
    }
    if (meant == QuestionLineKind::kChoice || meant == QuestionLineKind::kContinuation) {
      if (++choiceLines == kMaxChoiceLines + 1)
        diag.Error(places[i], "choice " + std::string(1, static_cast<char>('A' + choices - 1)) +
                                  " takes more than 4 lines after wrapping");
    }
  }
  if (choices == 0 && !question.lines.empty()) diag.Error(question.place, "the question has no choices");
  if (choices == 1)
    diag.Warn(question.place, "the question has a single choice (other quiz systems refuse such a question)");
  if (choices > kMaxChoices) diag.Error(question.place, "the question has more than 10 choices");
  return lines;
}

namespace {

std::string ChapterKeyOf(const Test& test, std::size_t c) {
  const Chapter& chapter = test.chapters[c];
  return chapter.key.empty() ? TestKeyOf(test.bankFile).substr(1) + "-" + std::to_string(c + 1) : chapter.key;
}

std::string GivenQuestionKey(const std::string& chapterKey, const Question& question, std::size_t q) {
  return question.key.empty() ? chapterKey + "-" + std::to_string(q + 1) : question.key;
}

// The key of every question, by test, chapter and question. A learning-
// management system names its questions per category (Q1, Q2, ... in every
// one), so a bank's name that another key of the course also has is
// qualified by its chapter's key, and each file where that happens is told
// once. A key the teacher wrote (an Aiken file's KEY line, course.toml) is
// never changed: a collision of two of those is left for the key check.
std::vector<std::vector<std::vector<std::string>>> QuestionKeys(const Course& course, Diagnostics& diag) {
  std::map<std::string, int> uses;
  for (const Test& test : course.tests) {
    ++uses[TestKeyOf(test.bankFile)];
    for (std::size_t c = 0; c < test.chapters.size(); ++c) {
      const std::string chapterKey = ChapterKeyOf(test, c);
      ++uses[chapterKey];
      for (std::size_t q = 0; q < test.chapters[c].questions.size(); ++q)
        ++uses[GivenQuestionKey(chapterKey, test.chapters[c].questions[q], q)];
    }
  }
  std::set<std::string> told;
  std::vector<std::vector<std::vector<std::string>>> keys;
  for (const Test& test : course.tests) {
    auto& testKeys = keys.emplace_back();
    for (std::size_t c = 0; c < test.chapters.size(); ++c) {
      const std::string chapterKey = ChapterKeyOf(test, c);
      auto& chapterKeys = testKeys.emplace_back();
      for (std::size_t q = 0; q < test.chapters[c].questions.size(); ++q) {
        const Question& question = test.chapters[c].questions[q];
        std::string key = GivenQuestionKey(chapterKey, question, q);
        if (question.keyFromBank && uses[key] > 1) {
          std::string qualified = chapterKey + "/" + key;
          // Too long for a key, or taken as well: the chapter's own numbering.
          if (qualified.size() > kMaxItemKey || uses.count(qualified) != 0)
            qualified = chapterKey + "-" + std::to_string(q + 1);
          if (told.insert(question.place.file).second)
            diag.Warn(question.place,
                      "question names of this file that other questions of the course also "
                      "have are qualified by their chapter's key (\"" +
                          key + "\" becomes \"" + qualified + "\")");
          ++uses[qualified];
          key = qualified;
        }
        chapterKeys.push_back(key);
      }
    }
  }
  return keys;
}

}  // namespace

DataPlan LayOutCourse(const Course& course, Diagnostics& diag) {
  DataPlan plan;
  Layout layout{diag, {}, 0, {}};
  if (course.tests.size() > kMaxTests)
    diag.Error(course.tests[kMaxTests].place, "more than 30 tests: the program shows at most 3 menus of 10");
  std::map<int, SourcePlace> bankNumbers;
  std::map<std::string, SourcePlace> bankFiles;
  std::map<std::string, SourcePlace> testTitles;
  CheckCourseMenuWidths(course.tests, diag);
  const auto questionKeys = QuestionKeys(course, diag);

  for (std::size_t t = 0; t < course.tests.size(); ++t) {
    const Test& test = course.tests[t];
    BankPlan bank;
    bank.bank = test.bank;
    bank.fileName = platform::UpperLetters(test.bankFile);
    if (!IsBankFileName(bank.fileName))
      diag.Error(
          test.place,
          "bank file \"" + test.bankFile +
              "\" must be a DOS name of 1 to 8 letters, digits, \"_\", \"-\" or \"~\" and end in .BNK");
    if (const auto [at, fresh] = bankNumbers.emplace(test.bank, test.place); !fresh && test.bank != 0)
      diag.Error(test.place, "bank number " + std::to_string(test.bank) + " is used twice (first at " +
                                 Where(at->second) + ")");
    if (const auto [at, fresh] = bankFiles.emplace(bank.fileName, test.place); !fresh)
      diag.Error(test.place,
                 "bank file " + bank.fileName + " is used twice (first at " + Where(at->second) + ")");
    layout.CheckTitle(test.title, test.place, "the test title", kMaxTestTitle);
    // The program finds prescriptions by the titles, compared in capitals.
    if (const auto [at, fresh] = testTitles.emplace(platform::UpperLetters(test.title), test.place); !fresh)
      diag.Warn(test.place, "another test has the same title (" + Where(at->second) +
                                "); the program would show its prescriptions for both");
    if (test.chapters.size() > kMaxMenuChapters)
      diag.Warn(test.place, "the test has " + std::to_string(test.chapters.size()) +
                                " chapters; only the first 10 (A to J) can be chosen");

    const std::string testKey = TestKeyOf(bank.fileName);
    layout.CheckKey(testKey, test.place, kMaxItemKey, "the test key");
    Item testItem = layout.NewItem(testKey, test.place);
    testItem.lines.push_back(test.title);
    std::vector<Item> chapterItems;
    std::map<std::string, SourcePlace> chapterTitles;
    std::size_t sectionItem = test.title.size() + 2;  // the box is at least as wide as its title
    for (std::size_t c = 0; c < test.chapters.size(); ++c) {
      const Chapter& chapter = test.chapters[c];
      const std::string chapterKey = ChapterKeyOf(test, c);
      layout.CheckKey(chapterKey, chapter.place, kMaxSectionKey, "the chapter key");
      layout.CheckTitle(chapter.title, chapter.place, "the chapter title", kMaxChapterTitle);
      if (const auto [at, fresh] =
              chapterTitles.emplace(platform::UpperLetters(chapter.title), chapter.place);
          !fresh)
        diag.Warn(chapter.place, "another chapter of the test has the same title (" + Where(at->second) +
                                     "); the program would show its prescriptions for both");
      if (c < kMaxMenuChapters) sectionItem = std::max(sectionItem, chapter.title.size() + 6);
      layout.CheckItemLine(chapter.header, chapter.place, "the chapter header");
      if (chapter.questions.empty())
        diag.Warn(chapter.place, "the chapter \"" + chapter.title + "\" has no questions");
      testItem.lines.push_back(chapterKey);
      Item chapterItem = layout.NewItem(chapterKey, chapter.place);
      chapterItem.lines.push_back(chapter.title);
      chapterItem.lines.push_back(chapter.header);
      std::vector<char> answers;
      for (std::size_t q = 0; q < chapter.questions.size(); ++q) {
        const std::string madeUp = chapterKey + "-" + std::to_string(q + 1);
        const std::string& key = questionKeys[t][c][q];
        const Question question = chapter.mixChoices && chapter.questions[q].mixChoices
                                      ? MixChoices(chapter.questions[q], key)
                                      : chapter.questions[q];
        if (ChoiceCount(question) > 2 && !question.answer.empty())
          answers.push_back(platform::UpperLetter(question.answer[0]));
        layout.CheckKey(key, question.place, kMaxItemKey, "the question key");
        layout.CheckItemLine(question.answer, question.place, "the ANSWER line");
        layout.CheckItemLine(question.note, question.place, "the NOTE line");
        chapterItem.lines.push_back(key);
        // A key the source gives as the one it would be given anyway (as a
        // course written back out does) names nothing: the question is still
        // known by its text when one is inserted before it.
        if (key != madeUp) plan.questionNames.insert(key);
        Item item = layout.NewItem(key, question.place);
        item.lines.push_back(question.answer);
        item.lines.push_back(question.note);
        for (std::string& line : LayOutQuestion(question, diag)) item.lines.push_back(std::move(line));
        chapterItems.push_back(std::move(item));
      }
      WarnOfOneAnswerLetter(chapter, answers, diag);
      // The chapter comes before its questions in the bank.
      chapterItems.insert(chapterItems.end() - static_cast<std::ptrdiff_t>(chapter.questions.size()),
                          std::move(chapterItem));
    }
    if (!test.chapters.empty() && sectionItem < kMinMenuItem)
      diag.Warn(test.place,
                "the section menu is too narrow for \" Options \" and \" Quit \": \" Quit \" runs "
                "over its border (a chapter title of 12 characters or more avoids it)");
    bank.items.push_back(std::move(testItem));
    for (Item& item : chapterItems) bank.items.push_back(std::move(item));
    plan.banks.push_back(std::move(bank));
  }
  if (layout.itemCount > kMaxItems)
    diag.Error(layout.firstTooMany, "the course has " + std::to_string(layout.itemCount) +
                                        " items; the item index holds at most 32767");

  MessageSection("WELCOME", course.welcome, kMessageWidth, true, plan.messageFile, diag);
  plan.messageFile.push_back(kClosingLine);
  if (MessageSection("CLOSING", course.closing, kMessageWidth, true, plan.closingFile, diag) > 1)
    diag.Warn(course.closing.front().place,
              "the closing text takes more than one page; TAMB.TXT is also listed below every list of "
              "prescriptions, where its page breaks show as \"%%P\" lines");
  if (!course.general.empty())
    MessageSection("GENERAL", course.general, kPrescriptionWidth, false, plan.closingFile, diag);
  plan.closingFile.push_back(kClosingLine);

  for (const auto& [code, text] : course.prescriptionCodes) {
    if (text.text.empty()) diag.Error(text.place, "prescription code " + code + " has no text");
    if (text.text.find('%') != std::string::npos)
      diag.Error(text.place, "the text of a prescription code may not hold \"%\"");
    if (text.text.size() > 78)
      diag.Error(text.place, "the text of a prescription code is over 78 characters");
    plan.codeFile.push_back("%" + code + text.text);
  }
  plan.codeFile.push_back(kClosingLine);

  for (const Test& test : course.tests) {
    bool opened = false;
    for (const Chapter& chapter : test.chapters) {
      if (chapter.prescription.empty()) continue;
      if (!opened) {
        plan.prescriptionFile.push_back("#b" + test.title);
        opened = true;
      }
      plan.prescriptionFile.push_back("#c" + chapter.title);
      for (const SourceLine& line : chapter.prescription) {
        if (!line.text.empty() && line.text[0] == '#') {
          diag.Error(line.place, "a prescription line may not begin with \"#\"");
          continue;
        }
        if (line.text.find('%') == std::string::npos) {
          const auto pieces = WrapLine(line.text, kPrescriptionWidth, "");
          if (!pieces) {
            diag.Error(line.place, "a word of this line is too long to wrap into 77 columns");
            continue;
          }
          for (const std::string& piece : *pieces)
            if (!piece.empty() && piece[0] == '#')
              diag.Error(line.place, "a prescription line may not begin with \"#\"");
          plan.prescriptionFile.insert(plan.prescriptionFile.end(), pieces->begin(), pieces->end());
          continue;
        }
        const std::size_t length = ExpandedLength(line, course.prescriptionCodes, diag);
        if (length > kPrescriptionWidth)
          diag.Error(line.place, "the line is " + std::to_string(length) +
                                     " characters with its codes filled in; at most 77 fit the screen");
        plan.prescriptionFile.push_back(line.text);
      }
    }
  }
  plan.prescriptionFile.push_back(kClosingLine);
  return plan;
}

}  // namespace qeb::course

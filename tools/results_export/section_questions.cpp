/*
 * Reads a section's item from the data disk, whose lines after the header are the keys of its
 * questions, then fetches each question's item and splits its body into text lines, choices and
 * the answer letter. A question that cannot be fetched or whose key names no choice is still
 * returned, marked unreadable, and its reason goes into the section's problems instead of stopping
 * the read. Every key's description is added to the section's version, and the section and version
 * fingerprints are taken so that answers saved on earlier versions can be followed.
 */
#include "section_questions.h"

#include "platform/cp437.h"
#include "platform/io_error.h"
#include "platform/letter_case.h"
#include "shared/question_shape.h"
#include "students/test_details.h"
#include "taking/question_order.h"

namespace qeb::results_export {

namespace {

// Only blanks are trimmed, from both ends: "  B. x " gives "B. x", and a line of blanks gives an
// empty string.
std::string Trimmed(const std::string& line) {
  const std::size_t from = line.find_first_not_of(' ');
  if (from == std::string::npos) return {};
  return line.substr(from, line.find_last_not_of(' ') + 1 - from);
}

// The item's lines, as the program fetches them; none, with the reason in
// problem, when the item cannot be fetched.
std::vector<std::string> Fetch(itemdb::ItemDb& db, const std::string& key, std::string& problem) {
  common::LineList lines = nullptr;
  int count = 0;
  // A fetch that throws keeps the error's report as the reason; whatever lines were built are
  // still copied and freed below.
  try {
    itemdb::FetchItem(db, key, 0, lines, count);
  } catch (const platform::IoError& e) {
    problem = e.Report();
  }
  std::vector<std::string> out;
  for (const common::LineNode* node = lines; node != nullptr; node = node->Next) out.push_back(node->Text);
  common::FreeLineList(db.nodes, lines);
  // An item that comes back empty without an error still needs a reason, so that the caller marks
  // the question.
  if (out.empty() && problem.empty()) problem = "it cannot be fetched from the data disk";
  return out;
}

// Reads a question item: line 2 holds the answer key, the text and the
// choices start at line 4, as the program presents them.
CourseQuestion ReadQuestion(itemdb::ItemDb& db, int position, const std::string& key,
                            const std::optional<students::QuestionNames>& names,
                            students::SectionVersion& version, std::string& problem) {
  CourseQuestion question;
  question.position = position;
  question.key = platform::Cp437ToUtf8(key);
  std::vector<std::string> lines = Fetch(db, key, problem);
  // The description is added before any early return, so the version keeps one entry per position
  // even for unreadable questions.
  version.questions.push_back(students::DescribeQuestion(key, lines, names));
  if (lines.size() < 4) {
    if (problem.empty()) problem = "it has no text or choices";
    return question;
  }
  // The header lines are skipped; what follows is classified as text or choice lines.
  const std::vector<std::string> body(lines.begin() + taking::kHeaderLines, lines.end());
  const std::vector<course::QuestionLineKind> kinds = course::ClassifyQuestionLines(body);
  for (std::size_t i = 0; i < body.size(); ++i) {
    // Text after the first choice is not kept; substr(3) drops the choice's three-character lead.
    if (kinds[i] == course::QuestionLineKind::kChoice)
      question.choices.push_back(platform::Cp437ToUtf8(Trimmed(body[i].substr(3))));
    else if (kinds[i] == course::QuestionLineKind::kText && question.choices.empty())
      question.textLines.push_back(platform::Cp437ToUtf8(Trimmed(body[i])));
  }
  // The first non-empty text line is the question's text; it stays empty when every text line is
  // blank.
  for (const std::string& line : question.textLines) {
    if (!line.empty()) {
      question.text = line;
      break;
    }
  }
  const std::string& answerKey = lines[1];
  const char letter = answerKey.empty() ? '\0' : static_cast<char>(platform::UpperLetter(answerKey[0]));
  const int choices = static_cast<int>(question.choices.size());
  // With 4 choices, a key "c" becomes 'C', which is below 'A' + 4 and passes; "E" or an empty key
  // fails. More than kLetters choices fails whatever the letter.
  if (choices > kLetters || letter < 'A' || letter >= 'A' + choices) {
    problem = "its answer key \"" + platform::Cp437ToUtf8(answerKey.substr(0, 1)) + "\" names none of its " +
              std::to_string(choices) + " choices";
    return question;
  }
  question.answer = letter;
  question.readable = true;
  return question;
}

}  // namespace

SectionQuestions ReadSectionQuestions(itemdb::ItemDb& db, const Section& section) {
  SectionQuestions read;
  // A section the disk no longer has returns unfetched with no problem.
  if (!section.onDisk) return read;
  std::string problem;
  common::LineList lines = nullptr;
  int count = 0;
  try {
    itemdb::FetchItem(db, section.diskKey, 0, lines, count);
  } catch (const platform::IoError& e) {
    problem = e.Report();
  }
  // A failed section fetch gives one problem, with the error's report in parentheses when there
  // was one.
  if (lines == nullptr) {
    read.problems.push_back("section " + section.key + ": its item cannot be fetched from the data disk" +
                            (problem.empty() ? "" : " (" + problem + ")") +
                            "; its questions are not analysed");
    return read;
  }
  read.fetched = true;
  const common::LineNode* first = common::LineAt(lines, taking::kHeaderLines);
  read.fingerprint = students::SectionFingerprint(first);
  read.version.sectionFingerprint = read.fingerprint;
  const std::optional<students::QuestionNames> names = students::ReadQuestionNames(db.fs);
  int position = 0;
  // Positions count from 1, the way answers are stored against the section's list.
  for (const common::LineNode* node = first; node != nullptr; node = node->Next) {
    std::string why;
    read.questions.push_back(ReadQuestion(db, ++position, node->Text, names, read.version, why));
    if (!why.empty())
      read.problems.push_back("section " + section.key + ", question " + std::to_string(position) + " (" +
                              platform::Cp437ToUtf8(node->Text) + "): " + why + "; it is not analysed");
  }
  common::FreeLineList(db.nodes, lines);
  // Taken only after every question has added its description.
  read.versionFingerprint = students::VersionFingerprint(read.version);
  return read;
}

}  // namespace qeb::results_export

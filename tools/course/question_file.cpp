#include "course/question_file.h"

#include <algorithm>

#include "course/aiken_reader.h"
#include "course/gift_reader.h"
#include "course/moodle_xml_reader.h"

namespace qeb::course {

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// The non-empty components of a category path, without surrounding blanks.
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (from <= path.size()) {
    std::size_t slash = path.find('/', from);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(from, slash - from);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) parts.emplace_back(part);
    from = slash + 1;
  }
  return parts;
}

}  // namespace

QuestionFormat FormatOfFile(std::string_view fileName) {
  if (EndsWithNoCase(fileName, ".gift")) return QuestionFormat::kGift;
  if (EndsWithNoCase(fileName, ".xml")) return QuestionFormat::kMoodleXml;
  return QuestionFormat::kAiken;
}

bool CategoryMatches(std::string_view path, std::string_view wanted) {
  const std::vector<std::string> have = Components(path);
  const std::vector<std::string> want = Components(wanted);
  if (want.empty()) return true;
  return std::search(have.begin(), have.end(), want.begin(), want.end()) != have.end();
}

std::vector<Question> ReadQuestionFile(std::string_view content, const std::string& fileName,
                                       const std::string& category, const SourcePlace& categoryPlace,
                                       Diagnostics& diag) {
  const QuestionFormat format = FormatOfFile(fileName);
  std::vector<Question> questions;
  switch (format) {
    case QuestionFormat::kAiken: questions = ReadAiken(content, fileName, diag); break;
    case QuestionFormat::kGift: questions = ReadGift(content, fileName, diag); break;
    case QuestionFormat::kMoodleXml: questions = ReadMoodleXml(content, fileName, diag); break;
  }
  if (category.empty()) return questions;
  if (format == QuestionFormat::kAiken) {
    diag.Warn(categoryPlace, "\"category\" is ignored: an Aiken file has no categories");
    return questions;
  }
  std::erase_if(questions, [&](const Question& q) { return !CategoryMatches(q.category, category); });
  if (questions.empty())
    diag.Warn(categoryPlace, "no question of " + fileName + " is in the category \"" + category + "\"");
  return questions;
}

}  // namespace qeb::course

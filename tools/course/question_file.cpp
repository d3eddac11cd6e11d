/*
 * Picks the reader by file suffix, ignoring case, after converting the bytes to UTF-8. Only the
 * GIFT and Moodle XML readers take the category, and they keep only the questions under it; an
 * Aiken file warns that its category is ignored.
 */
#include "course/question_file.h"

#include "course/aiken_reader.h"
#include "course/source_encoding.h"
#include "lms/gift_reader.h"
#include "lms/moodle_xml_reader.h"
#include "platform/letter_case.h"

namespace qeb::course {

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         platform::EqualIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

QuestionFormat FormatOfFile(std::string_view fileName) {
  if (EndsWithNoCase(fileName, ".gift")) return QuestionFormat::kGift;
  if (EndsWithNoCase(fileName, ".xml")) return QuestionFormat::kMoodleXml;
  // Any other suffix, or none at all, is read as Aiken.
  return QuestionFormat::kAiken;
}

std::vector<Question> ReadQuestionFile(std::string_view content, const std::string& fileName,
                                       const std::string& category, const SourcePlace& categoryPlace,
                                       Diagnostics& diag) {
  const QuestionFormat format = FormatOfFile(fileName);
  const std::optional<std::string> text = SourceTextAsUtf8(content, fileName, diag);
  // The encoding error has already been reported, so the file gives no questions.
  if (!text) return {};
  std::vector<Question> questions;
  switch (format) {
    case QuestionFormat::kAiken: questions = ReadAiken(*text, fileName, diag); break;
    case QuestionFormat::kGift: questions = ReadGift(*text, fileName, diag, category); break;
    case QuestionFormat::kMoodleXml: questions = ReadMoodleXml(*text, fileName, diag, category); break;
  }
  // An empty category filters nothing, so there is nothing to warn about.
  if (category.empty()) return questions;
  if (format == QuestionFormat::kAiken) {
    diag.Warn(categoryPlace, "\"category\" is ignored: an Aiken file has no categories");
    return questions;
  }
  // The readers have already filtered, so an empty result is reported as the category matching
  // nothing. Errors that dropped every question give the same warning.
  if (questions.empty())
    diag.Warn(categoryPlace, "no question of " + fileName + " is in the category \"" + category + "\"");
  return questions;
}

}  // namespace qeb::course

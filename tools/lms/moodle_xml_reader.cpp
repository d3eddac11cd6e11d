/*
 * Reads Moodle XML question banks with pugixml. ReadMoodleXml walks the <question> elements of
 * <quiz> in order, and a category entry sets the category for the questions after it; questions
 * outside the wanted category are passed over. XmlReader::Read turns true/false and single-answer
 * multiple-choice questions into an ImportedQuestion, which ToQuestion converts, while other kinds
 * get a warning. Line numbers for messages come from byte offsets, mapped through a table of
 * line-feed offsets built once from the same content.
 */
#include "lms/moodle_xml_reader.h"

#include <algorithm>
#include <cstdlib>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

#include "lms/category_path.h"
#include "lms/imported_question.h"
#include "lms/text_format.h"
#include "platform/letter_case.h"
#include "shared/text_normalise.h"

namespace qeb::course {

namespace {

// The text of a <text> element. Texts are HTML escaped or in CDATA, but a
// hand-written file may hold the HTML as elements: they are taken as written.
std::string TextOf(const pugi::xml_node& element) {
  std::ostringstream out;
  // pugixml has already undone the XML escapes of text and CDATA nodes, so an escaped text arrives
  // as HTML. A missing <text> gives an empty string, as does a question without <name>.
  for (const pugi::xml_node& child : element.child("text").children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      out << child.value();
    else
      child.print(out, "", pugi::format_raw);
  }
  return out.str();
}

struct XmlReader {
  XmlReader(std::string_view content, const std::string& fileName, Diagnostics& diag)
      : fileName(fileName), diag(diag) {
    // These offsets are taken from the same buffer that is parsed, so node offsets from pugixml
    // map straight to lines.
    for (std::size_t at = content.find('\n'); at != std::string_view::npos; at = content.find('\n', at + 1))
      lineEnds.push_back(static_cast<std::ptrdiff_t>(at));
  }

  // Held by reference: the reader lives only inside one call of ReadMoodleXml, whose arguments
  // outlast it.
  const std::string& fileName;
  Diagnostics& diag;
  std::vector<std::ptrdiff_t> lineEnds;  // offset of every line feed, found once

  // The line an offset lies on: one more than the line feeds before it.
  SourcePlace At(std::ptrdiff_t offset) const {
    const auto before = std::lower_bound(lineEnds.begin(), lineEnds.end(), offset);
    return SourcePlace{fileName, 1 + static_cast<int>(before - lineEnds.begin())};
  }
  SourcePlace At(const pugi::xml_node& node) const { return At(node.offset_debug()); }

  // The lines of a text element (<questiontext>, <answer>, ...) in its format;
  // HTML when it names none, as the bank writes its texts.
  std::vector<ImportedLine> Lines(const pugi::xml_node& element, bool& figure) const {
    // A format name that TextFormatNamed does not know also falls back to HTML.
    const auto format = TextFormatNamed(element.attribute("format").as_string("html"));
    FormattedText text = FormatText(TextOf(element), format.value_or(TextFormat::kHtml));
    // Embedded files (images) are carried along in <file> elements.
    figure = figure || text.hasFigure || element.child("file");
    std::vector<ImportedLine> lines;
    // Every line takes the element's own place, not the line it stands on within the text.
    for (std::string& line : text.lines) lines.push_back({std::move(line), At(element)});
    return lines;
  }

  // Fractions are percentages, written "100" or "100.0000000".
  static double Fraction(const pugi::xml_node& answer) {
    // A missing or unreadable fraction counts as 0.
    return std::strtod(answer.attribute("fraction").as_string("0"), nullptr);
  }

  // The bank shows the choices mixed unless the question says otherwise
  // (<shuffleanswers> holds "true" or "1", "false" or "0"; mixed when absent).
  static bool ShufflesAnswers(const pugi::xml_node& question) {
    const pugi::xml_node shuffle = question.child("shuffleanswers");
    if (!shuffle) return true;
    const std::string value = platform::LowerLetters(TrimLeft(TrimRight(shuffle.text().as_string())));
    // Any other value, such as "yes", counts as mixed.
    return value != "0" && value != "false";
  }

  std::optional<ImportedQuestion> Read(const pugi::xml_node& question, const std::string& category) {
    const std::string type = question.attribute("type").as_string();
    ImportedQuestion q;
    q.place = At(question);
    q.category = category;
    q.title = TextOf(question.child("name"));
    bool figure = false;
    std::vector<pugi::xml_node> answers;
    for (const pugi::xml_node& answer : question.children("answer")) answers.push_back(answer);
    std::vector<double> weights;
    for (const pugi::xml_node& answer : answers) weights.push_back(Fraction(answer));

    if (type == "truefalse") {
      // The choices are fixed as True then False, whatever the order of the answers, and
      // mixChoices stays false for these questions.
      q.choices = {{{kTrueChoice, q.place}}, {{kFalseChoice, q.place}}};
      const auto right = std::find_if(answers.begin(), answers.end(),
                                      [](const pugi::xml_node& a) { return Fraction(a) == 100.0; });
      if (right == answers.end()) {
        diag.Error(q.place, "the true/false question has no answer with fraction 100");
        return std::nullopt;
      }
      const std::string truth = TextOf(*right);
      // Only the right answer's text decides: "false" in these three spellings gives index 1, and
      // any other text, such as "true", gives index 0.
      q.right = truth == "false" || truth == "False" || truth == "FALSE" ? 1 : 0;
    } else if (type == "multichoice") {
      if (const auto kind = WeightedKind(weights)) {
        WarnSkipped(q.place, *kind, diag);
        return std::nullopt;
      }
      // WeightedKind has let through only one answer at 100 or none at all. The case with none,
      // including an empty answer list, is refused here.
      const auto right = std::find(weights.begin(), weights.end(), 100.0);
      if (right == weights.end()) {
        diag.Error(q.place, "no answer of the question has fraction 100");
        return std::nullopt;
      }
      q.right = static_cast<std::size_t>(right - weights.begin());
      q.mixChoices = ShufflesAnswers(question);
      for (const pugi::xml_node& answer : answers) {
        std::vector<ImportedLine> lines = Lines(answer, figure);
        // One answer without text refuses the whole question, so the choice letters never shift.
        if (lines.empty()) {
          diag.Error(At(answer), "an answer without text");
          return std::nullopt;
        }
        q.choices.push_back(std::move(lines));
      }
    } else {
      WarnSkipped(q.place, type.empty() ? std::string("untyped") : type, diag);
      return std::nullopt;
    }
    // The question text is read only for kinds accepted above, and after the answers, so figure
    // covers every text of the question.
    q.text = Lines(question.child("questiontext"), figure);
    if (const pugi::xml_node general = question.child("generalfeedback"))
      for (const ImportedLine& line : Lines(general, figure))
        q.note += (q.note.empty() ? "" : " ") + line.text;
    if (figure) diag.Warn(q.place, "the question refers to a figure, which is left out");
    return q;
  }
};

}  // namespace

std::vector<Question> ReadMoodleXml(std::string_view content, const std::string& fileName, Diagnostics& diag,
                                    const std::string& wanted) {
  XmlReader reader{content, fileName, diag};
  std::vector<Question> questions;
  pugi::xml_document doc;
  // The reader is built before parsing, so a parse error can already be given a line.
  const pugi::xml_parse_result parsed =
      doc.load_buffer(content.data(), content.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    diag.Error(reader.At(parsed.offset), std::string("the XML is malformed: ") + parsed.description());
    return questions;
  }
  const pugi::xml_node quiz = doc.child("quiz");
  if (!quiz) {
    diag.Error({fileName, 1}, "the file holds no <quiz> (it is not Moodle XML)");
    return questions;
  }
  std::string category;
  for (const pugi::xml_node& question : quiz.children("question")) {
    // A category entry is not a question. Its category holds until the next such entry.
    if (std::string_view(question.attribute("type").as_string()) == "category") {
      category = TextOf(question.child("category"));
      continue;
    }
    if (!CategoryMatches(category, wanted)) continue;
    if (auto q = reader.Read(question, category)) questions.push_back(ToQuestion(*q, diag));
  }
  return questions;
}

}  // namespace qeb::course

#include "lms/gift_writer.h"

#include "lms/imported_question.h"
#include "platform/cp437.h"
#include "shared/text_normalise.h"

namespace qeb::course {

namespace {

// UTF-8 with the format's control characters escaped.
std::string Escaped(const std::string& cp437) {
  std::string out;
  for (const char c : platform::Cp437ToUtf8(cp437)) {
    if (c == '\\' || c == '~' || c == '=' || c == '#' || c == '{' || c == '}' || c == ':') out += '\\';
    out += c;
  }
  return out;
}

std::string JoinEscaped(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i == 0 ? "" : "\\n") + Escaped(lines[i]);
  return out;
}

struct Shape {
  std::vector<std::string> text;
  std::vector<std::vector<std::string>> choices;  // each choice's lines, without "A. "
};

Shape ShapeOf(const Question& q) {
  Shape shape;
  for (const QuestionLine& line : q.lines) {
    switch (line.kind) {
      case QuestionLineKind::kChoice: shape.choices.push_back({line.text.substr(3)}); break;
      case QuestionLineKind::kContinuation:
        if (!shape.choices.empty()) shape.choices.back().push_back(TrimLeft(line.text));
        break;
      case QuestionLineKind::kText:
      case QuestionLineKind::kEmpty:
        // Rows between choices cannot be written; the row above choice A is made again on import.
        if (shape.choices.empty()) shape.text.push_back(line.text);
        break;
    }
  }
  while (!shape.text.empty() && shape.text.back().empty()) shape.text.pop_back();
  return shape;
}

bool IsTrueFalse(const Shape& shape) {
  return shape.choices.size() == 2 && shape.choices[0] == std::vector<std::string>{kTrueChoice} &&
         shape.choices[1] == std::vector<std::string>{kFalseChoice};
}

}  // namespace

std::string WriteGift(const std::vector<Question>& questions, const std::string& category) {
  std::string out;
  if (!category.empty()) out += "$CATEGORY: " + category + "\n\n";
  for (const Question& q : questions) {
    const Shape shape = ShapeOf(q);
    const std::size_t right = q.answer.empty() ? 0 : static_cast<std::size_t>(q.answer[0] & 0x1F) - 1;
    if (!q.key.empty()) out += "::" + Escaped(q.key) + "::";
    std::string text = JoinEscaped(shape.text);
    // A text that would read as a format mark or a comment is marked plain.
    if ((q.key.empty() && text.rfind("//", 0) == 0) || text.rfind("[", 0) == 0) text = "[plain]" + text;
    out += text;
    if (IsTrueFalse(shape)) {
      out += right == 0 ? "{T" : "{F";
    } else {
      out += "{\n";
      // Appended piece by piece: GCC 12 -O3 warns (-Wrestrict) of a literal put before a string.
      for (std::size_t c = 0; c < shape.choices.size(); ++c) {
        out += c == right ? '=' : '~';
        out += JoinEscaped(shape.choices[c]);
        out += '\n';
      }
    }
    if (!q.note.empty()) out += "####" + Escaped(q.note) + "\n";
    out += "}\n\n";
  }
  return out;
}

}  // namespace qeb::course

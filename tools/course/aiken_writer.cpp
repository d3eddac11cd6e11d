/*
 * Turns questions back into Aiken text in UTF-8. Each question gives its stored lines converted
 * from code page 437, then its ANSWER line, then KEY and NOTE lines only when those are non-empty.
 */
#include "course/aiken_writer.h"

#include "platform/cp437.h"

namespace qeb::course {

std::string WriteAiken(const std::vector<Question>& questions) {
  std::string out;
  auto line = [&out](const std::string& cp437) {
    out += platform::Cp437ToUtf8(cp437);
    out += '\n';
  };
  for (const Question& q : questions) {
    for (const QuestionLine& l : q.lines) {
      // A continuation is known by its indentation.
      if (l.kind == QuestionLineKind::kContinuation && (l.text.empty() || l.text[0] != ' '))
        line("   " + l.text);
      else
        line(l.text);
    }
    line("ANSWER: " + q.answer);
    if (!q.key.empty()) line("KEY: " + q.key);
    if (!q.note.empty()) line("NOTE: " + q.note);
    // The empty line closes each question, the last one included.
    out += '\n';
  }
  return out;
}

}  // namespace qeb::course

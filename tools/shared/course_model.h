// The course as an author writes it: tests (one bank each), their chapters,
// the questions of each chapter, and the texts around them. Every text is
// already in code page 437 and every line remembers where it came from, so
// that a refusal can name the file and line.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qeb::course {

struct SourcePlace {
  std::string file;
  int line = 0;
};

// One line of source text (code page 437 bytes, trailing blanks removed).
struct SourceLine {
  std::string text;
  SourcePlace place;
};

enum class QuestionLineKind { kText, kChoice, kContinuation, kEmpty };

struct QuestionLine {
  QuestionLineKind kind = QuestionLineKind::kText;
  std::string text;  // a choice line holds "A. " and its text
  SourcePlace place;
};

struct Question {
  std::string key;           // empty: generated from the chapter key and the number
  bool keyFromBank = false;  // the key is a question bank's name (GIFT, Moodle XML)
  std::string answer;        // the answer line; its first character is the letter
  std::string note;          // the item's third line, unused by the program
  std::vector<QuestionLine> lines;
  SourcePlace place;     // where the question begins
  std::string category;  // the category the question bank filed it under ("" for none)
  // A learning-management system shows this question's choices mixed, so
  // its bank often lists the right one first; qeb-make mixes them instead.
  bool mixChoices = false;
};

struct Chapter {
  std::string key;  // also the section key; empty: generated
  std::string title;
  std::string header;        // the item's third line
  std::string questionFile;  // relative to the course directory
  std::string category;      // only the questions of this category of the file ("" for all)
  bool mixChoices = true;    // mix the choices of the questions that ask for it
  std::vector<Question> questions;
  std::vector<SourceLine> prescription;
  SourcePlace place;
};

struct Test {
  int bank = 0;
  std::string bankFile;  // e.g. "GEO.BNK"
  std::string title;
  std::vector<Chapter> chapters;
  SourcePlace place;
};

struct Course {
  std::vector<SourceLine> welcome;
  std::vector<SourceLine> closing;
  std::vector<SourceLine> general;
  std::map<std::string, SourceLine> prescriptionCodes;  // "01" -> text
  std::vector<Test> tests;
};

}  // namespace qeb::course

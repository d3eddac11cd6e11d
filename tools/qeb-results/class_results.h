// The saved tests of a class, read from the student file and the response
// file and named with the titles the data disk gives their sections. Every
// text is UTF-8, converted from the disk's code page 437.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "answer_count.h"
#include "course/file_fill.h"

namespace qeb::results_export {

struct Section {
  std::string key;  // the section key the response records carry
  std::string testTitle;
  std::string sectionTitle;  // both titles empty when the disk no longer has the key
  bool onDisk = false;
};

struct TestResult {
  std::size_t section = 0;  // index into ClassResults::sections
  int attempt = 0;          // 1 for the student's first test of that section
  AnswerCount count;
};

struct StudentResults {
  std::string name;  // the name the student signs on with, "ANN LEE"
  std::string lastName;
  std::string firstName;
  std::vector<TestResult> tests;  // in the order they were saved
};

struct ClassResults {
  // The disk's sections in test and chapter order, then the keys of saved
  // tests that the disk no longer has, in the order they were met.
  std::vector<Section> sections;
  std::vector<StudentResults> students;  // in student-file order
  // Damage found while reading, one line each; what could be read is kept.
  std::vector<std::string> problems;
  // How full the student file and the response file are.
  std::vector<course::FileFill> fill;
};

}  // namespace qeb::results_export

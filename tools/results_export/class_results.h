// The saved tests of a class, read from the student file and the response
// file and named with the titles the data disk gives their sections. Every
// text is UTF-8, converted from the disk's code page 437.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "answer_count.h"
#include "shared/file_fill.h"
#include "students/question_versions.h"
#include "students/test_details.h"

namespace qeb::results_export {

struct Section {
  std::string key;      // the section key the response records carry
  std::string diskKey;  // the same as the disk holds it (code page 437)
  std::string testTitle;
  std::string sectionTitle;  // both titles empty when the disk no longer has the key
  bool onDisk = false;
};

struct TestResult {
  std::size_t section = 0;   // index into ClassResults::sections
  int attempt = 0;           // 1 for the student's first test of that section
  bool lastAttempt = false;  // the student's last test of that section
  AnswerCount count;
  // The answer codes by the questions' positions in the section: codes[p - 1]
  // is question p's; positions no record covers are blank.
  std::string codes;
  std::int16_t firstRecord = -1;  // the response record the test starts at
  // When, on which version of the section and by which account; none when
  // the details file does not know.
  std::optional<students::TestDetails> details;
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
  // The section versions the tests were taken on (what the versions file
  // holds; a test's details name its version).
  students::VersionsFile versions;
  // Damage found while reading, one line each; what could be read is kept.
  std::vector<std::string> problems;
  // How full the student file and the response file are.
  std::vector<course::FileFill> fill;
  // What the reader should know but is no damage (a details file that
  // cannot be read leaves only the tests' details unknown).
  std::vector<std::string> notes;
};

}  // namespace qeb::results_export

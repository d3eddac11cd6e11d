// Builds the student file, the response file and the students' keys of a
// class that has saved tests, from readable plans, with the program's own
// record packing and key insert.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "students/test_details.h"

namespace qeb::support {

struct SavedTestPlan {
  std::string sectionKey;
  // One answer code per question in question order (' ', 'S', a wrong
  // letter, a correct digit or ':'); 66 codes fill a record.
  std::string answers;
};

struct StudentPlan {
  std::string name;                          // "ANN LEE", also the student's key
  std::optional<std::string> lastFirstName;  // none: made from name, "LEE/ANN"
  std::vector<SavedTestPlan> tests;
};

// The response records of each student in chain order, as written.
using WrittenChains = std::vector<std::vector<std::int16_t>>;

// The details of a student's test (both counted from 0 in plan order);
// none leaves them unknown.
using DetailsPlan =
    std::function<std::optional<students::TestDetails>(std::size_t student, std::size_t test)>;

// Writes "QEB~STU.DAT" (a record per student, in plan order), adds the
// students' keys to the key file of dir, and writes "QEB~RSP.DAT" with the
// tests saved round by round (every student's first test, then every
// second one, ...) so that the students' records interleave as in a class.
// With details, "QEB~DET.DAT" gets an entry for every record. A class that
// needs more records than the response file can number throws
// std::length_error.
WrittenChains WriteClass(const std::string& dir, const std::vector<StudentPlan>& students,
                         const DetailsPlan& details = nullptr);

// The fingerprint of a section that lists these question keys.
std::uint64_t SectionFingerprintOf(const std::vector<std::string>& keys);

// Damage for tests: sets NextRecord of response record record in dir.
void SetNextRecord(const std::string& dir, std::int16_t record, std::int16_t next);

}  // namespace qeb::support

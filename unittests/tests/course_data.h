// Data directories with n tests, one bank each: the bank's test item
// "#Tnn" / "Test n" under the bank key, the test item proper "Tnn" with one
// chapter "Cnn", and the signed-on student ANN LEE as student 0.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include "students/student_file.h"
#include "students/student_record.h"
#include "support/bank_builder.h"
#include "support/qeb_rig.h"

namespace qeb::tests {

inline std::string Two(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

inline support::DataSetPlan CourseData(int tests) {
  support::DataSetPlan plan;
  plan.otherKeys = {{"ANN LEE", 0}};
  for (int i = 1; i <= tests; ++i) {
    const std::string n = Two(i);
    support::BankPlan bank{static_cast<std::int16_t>(i), "T" + n + ".BNK", {}, {}};
    bank.items.push_back({"bt" + n, "#T" + n + "\nTest " + std::to_string(i) + "\n"});
    bank.items.push_back({"T" + n, "#T" + n + "\nTest " + std::to_string(i) + "\nC" + n + "\n"});
    bank.items.push_back({"C" + n, "#C" + n + "\nChapter " + std::to_string(i) + "\n"});
    plan.banks.push_back(bank);
  }
  return plan;
}

// A rig over CourseData (or another data set) with ANN LEE signed on and
// her record stored.
struct CourseRig : support::QebRig {
  explicit CourseRig(int tests) : CourseRig(CourseData(tests)) {}
  // Any data set whose key file names ANN LEE as student 0.
  explicit CourseRig(support::DataSetPlan plan) : QebRig(std::move(plan)) {
    students::StudentRecord ann;
    ann.Name = "ANN LEE";
    ann.LastFirstName = "LEE/ANN";
    const students::StudentBytes bytes = students::PackStudent(ann);
    dir.WriteFile(students::kStudentFileName, std::string(bytes.begin(), bytes.end()));
    Open();
    q.students.FirstName = "ANN";
    q.students.LastName = "LEE";
    q.students.StudentName = "ANN LEE";
  }
};

}  // namespace qeb::tests

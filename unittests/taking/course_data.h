// The test list's rig: the course data with the student ANN LEE signed on.
#pragma once

#include <string>
#include <utility>

#include "students/student_file.h"
#include "students/student_record.h"
#include "support/course_data.h"
#include "support/qeb_rig.h"

namespace qeb::taking {

// Test n is "Test n" in bank "T<nn>.BNK"; the student ANN LEE has key record 0.
inline support::DataSetPlan CourseData(int tests) {
  support::DataSetPlan plan = support::CourseData(tests, "Test", "T");
  plan.otherKeys = {{"ANN LEE", 0}};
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

}  // namespace qeb::taking

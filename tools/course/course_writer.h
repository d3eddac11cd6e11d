// Writes a course as source: "course.toml" and one question file per
// chapter, in Aiken (what qeb-make reads without further ado) or in GIFT
// (what learning-management systems import).
#pragma once

#include <string>

#include "course/question_file.h"
#include "shared/course_model.h"
#include "shared/diagnostics.h"

namespace qeb::course {

// The chapters' questionFile names say where their questions go; a GIFT
// file gets the extension ".gift" instead of the name's own.
bool WriteCourseSource(const Course& course, const std::string& outDir, Diagnostics& diag,
                       QuestionFormat format = QuestionFormat::kAiken);

}  // namespace qeb::course

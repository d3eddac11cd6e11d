// The question analysis of a class as the commands ask for it: the
// questions of the sections read from the data disk, each section
// analysed, and what cannot be read named among the class's problems.
#pragma once

#include <string>

#include "class_results.h"
#include "question_analysis.h"
#include "shared/data_dir.h"
#include "test_selection.h"

namespace qeb::results_export {

// With sectionKey that section, else every section of the disk that has
// saved tests. Items that cannot be fetched or answered, and tests with
// damaged answer codes, are added to results' problems, one line each with
// the section and question, or the student and record.
ClassAnalysis AnalyseClass(course::DataDir& data, ClassResults& results, const std::string& sectionKey,
                           Attempts attempts);

}  // namespace qeb::results_export

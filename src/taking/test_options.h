// A chosen test's options: take a test of a section, see a section's
// report, or go back to the test list; and the loading of a section's
// questions for a test.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/line_list.h"
#include "students/student_record.h"
#include "taking/test_session.h"

namespace qeb::taking {

inline constexpr std::string_view kTakeTestHelp =
    "Take a Test: This will give a test for a selected section.";
inline constexpr std::string_view kSectionReportHelp =
    "Section Report: Shows results of prior tests for a section.";
inline constexpr std::string_view kTestListHelp = "Test List: Returns to the list of tests.";
inline constexpr std::string_view kLoadingSection = "Please wait.  Loading test ...";
inline constexpr std::string_view kTestNotOnDisk = "The requested test is not on the data disk.";

// The options menu of the test whose title node is titleNode, until the
// student goes back to the test list; LastKey is then a blank. sections is
// the test's list from LoadChapters.
void TestOptions(const TestSession& t, const common::LineNode& titleNode, common::LineList& sections);

// The section menu for one option (mode 1: take a test, 2: section report),
// again and again until the student goes back, or until a test is not begun
// because the response file cannot take it; returns with LastKey ESC.
void LoadAndRunTest(const TestSession& t, const common::LineNode& titleNode, common::LineList& sections,
                    std::int16_t mode);

// A chain of one node for every started 66 of slots, from pool, each
// record with the student's name, the section key, its question base and
// blank answers.
students::ResponseChain BuildResponseChain(students::ResponseNodePool& pool, int slots,
                                           std::string_view studentName, std::string_view sectionKey);

}  // namespace qeb::taking

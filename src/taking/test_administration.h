// Giving one test: the questions one after the other, skipped ones coming
// back until each has an answer, the cancel question, and the score. A
// finished test is saved and its result shown; a cancelled one leaves no
// trace.
#pragma once

#include <string_view>

#include "common/line_list.h"
#include "students/question_versions.h"
#include "students/student_record.h"
#include "students/test_details.h"
#include "taking/test_session.h"

namespace qeb::taking {

inline constexpr std::string_view kChooseAnswer = "Choose an answer, Skip the question, or Cancel the test.";
inline constexpr std::string_view kCancelQuestion = "Are you sure you want to cancel the test? (Y/N) N";
inline constexpr std::string_view kNoQuestions = "There are no questions available.";
inline constexpr int kCounterColumn = 59;

// The answer code stored for a correct answer: the letter's code minus 16
// ("1" for A, ":" for J).
inline constexpr std::uint8_t CorrectCode(std::uint8_t letter) {
  return static_cast<std::uint8_t>(letter - 16);
}

// Runs the test of questions (three header nodes, then the shuffled
// questions) and records the answers in chain; a finished test is saved
// with details (when it started, its section's version) and version, what
// each question held when it was loaded (none: not recorded). Questions
// that cannot be shown are taken out of the list and freed. LastKey: blank
// after a cancelled test; otherwise what the result screen left there,
// which is the last answer's code when it read no key.
void AdministerTest(const TestSession& t, common::LineList& questions, students::ResponseChain& chain,
                    const students::TestDetails& details, const students::SectionVersion* version = nullptr);

}  // namespace qeb::taking

// The end of a finished test: the score saved and shown, and the bar from
// which the student prints it, reads the prescriptions, quits, or goes back
// to the section menu.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "students/question_versions.h"
#include "students/student_record.h"
#include "students/test_details.h"
#include "taking/test_session.h"

namespace qeb::taking {

inline constexpr std::string_view kSavingScore = "Please wait.  Saving your score...";
inline constexpr std::string_view kAskPrescriptions = "Do you want prescriptions printed? (Y/N) ";

struct Score {
  int Answered = 0;   // questions answered with a choice
  int Presented = 0;  // questions shown at least once
  int Correct = 0;
};

// Correct out of presented in whole percent, cut toward zero.
int Percentage(const Score& score);
// "Percentage Score: " with the percentage in four places and "%".
std::string PercentageLine(const Score& score);
// "You scored c out of p."
std::string ScoreLine(const Score& score);

// The 13 lines of the printed result, without their line ends.
std::vector<std::string> PrintedResult(std::string_view studentName, std::string_view testTitle,
                                       std::string_view sectionTitle, const Score& score);

// Saves chain with details (stamped with the time of the save and the
// account) and the section's version, shows the result and runs the results bar until the student
// goes back to the section menu; " Quit " ends the run.
void ShowTestResult(const TestSession& t, students::ResponseChain& chain,
                    const students::TestDetails& details, const Score& score,
                    const students::SectionVersion* version = nullptr);

}  // namespace qeb::taking

// Question analysis: how each question of a section did over the saved
// tests of that section. Each saved answer is followed to today's question
// and choice through the version its test was taken on (answer_follow.h).
// The facility and the tests' percentages are the scores as saved, the
// ones the students were shown; where today's key scores the answers
// otherwise, the facility by today's key is given beside it and the
// question flagged "key changed". The judgements of today's question (too
// easy, too hard, discrimination, probable wrong key, KR-20) rest on its
// answers scored by today's key.
//
// Per question: attempts (tests in which it was presented), right answers,
// facility (% right of the attempts), how many chose each letter, the
// discrimination (the correlation, in %, between getting it right and the
// percentage on the rest of the test) and the difference in facility
// between the upper and the lower 27 % of the tests ranked by percentage.
// Per section: the mean score of the tests selected (the one mean of
// answer_count.h, over every test selected, as saved, the analysed ones or
// not); the tests analysed, the followed mean (the mean of their
// percentages over the questions followed to today's, which leaves out
// answers to removed or reworded questions), the median and standard
// deviation of those percentages, KR-20 and the standard error of
// measurement.
// Statistics that cannot be computed (too few tests, no variance) are none.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "class_results.h"
#include "section_questions.h"
#include "test_selection.h"

namespace qeb::results_export {

// The flags' thresholds. A question is judged only once it has been
// answered in kMinAttemptsToJudge tests: fewer say too little.
inline constexpr int kMinAttemptsToJudge = 5;
// Nearly everyone right: it tells the teacher little about who knows.
inline constexpr double kTooEasyFrom = 90.0;
// Hardly better than a blind guess among four choices (25 %).
inline constexpr double kTooHardBelow = 30.0;
// Getting it right goes hardly or not at all with doing well on the rest.
inline constexpr double kDiscriminatesFrom = 15.0;
// The share of the tests, ranked by percentage, in the upper and the lower group.
inline constexpr double kGroupShare = 0.27;
// A wrong letter must draw at least this many of the upper group, and more
// of them than the key, to make the key suspect.
inline constexpr int kMinUpperForWrongKey = 2;

enum class FlagKind {
  kTooEasy,
  kTooHard,
  kDoesNotDiscriminate,
  kProbableWrongKey,
  kKeyChanged,
  kChoicesChanged
};

struct Flag {
  FlagKind kind;
  std::string numbers;  // what it rests on, e.g. "the upper group chose C 3 times, the key B once"
};

// The flag's name as the outputs write it: "too easy", "too hard", ...
const char* FlagName(FlagKind kind);

struct QuestionResult {
  const CourseQuestion* question = nullptr;
  int attempts = 0;
  int correct = 0;                      // right as saved
  int correctToday = 0;                 // right by today's key
  int fromEarlierVersions = 0;          // answers followed from a version that held it otherwise
  int keyChanged = 0;                   // answers saved under another key than today's
  int choiceGone = 0;                   // answers for a choice no longer there: not counted
  std::array<int, kLetters> choices{};  // how many chose A, B, ... (today's letters)
  int skipped = 0;                      // presented, skipped and never answered
  std::array<int, kLetters> upperChoices{};
  std::optional<double> facility;        // 0 to 100, as saved
  std::optional<double> facilityToday;   // the same by today's key
  std::optional<double> discrimination;  // -100 to 100
  std::optional<double> upperLower;      // -100 to 100 percentage points
  std::vector<Flag> flags;
};

struct SectionAnalysis {
  std::size_t section = 0;  // index into ClassResults::sections
  int scoredTests = 0;      // tests selected with a score, those meanScore is over
  std::optional<double> meanScore;
  int tests = 0;           // tests analysed
  int leftOut = 0;         // none of their questions can be followed to today's
  int withoutVersion = 0;  // counted, though their version is not known
  int unreadable = 0;      // left out for damaged answer codes
  std::optional<double> followedMean, median, sd, kr20, sem;
  std::vector<QuestionResult> questions;  // readable ones, in the section's order
};

// A test whose answer codes are not all ones the program writes: named
// with the student and the record it starts at.
struct UnreadableTest {
  std::size_t student = 0;
  const TestResult* test = nullptr;
  std::size_t position = 0;  // of the first bad code, from 1
  unsigned char code = 0;
};

// The question analysis of a class: the course's questions per section
// (indexed as ClassResults::sections; empty where not read), and the
// sections analysed, whose questions point into them.
struct ClassAnalysis {
  std::vector<SectionQuestions> questions;
  std::vector<SectionAnalysis> sections;
};

// Analyses the tests of section that attempts selects (tests the results
// already hold: a window of days is applied before). questions must be
// those of the same section and outlive the result. Damaged tests are
// added to unreadable.
SectionAnalysis AnalyseSection(const ClassResults& results, std::size_t section,
                               const SectionQuestions& questions, Attempts attempts,
                               std::vector<UnreadableTest>& unreadable);

// For a test without details: whether it answers positions the section no
// longer has, so that its positions cannot be taken for today's.
bool OnAnotherVersion(const TestResult& test, const SectionQuestions& questions);

// When a has tests but none of its questions can be flagged (none was
// answered in kMinAttemptsToJudge tests), the most tests any was answered
// in; else none.
std::optional<int> TooFewToJudge(const SectionAnalysis& a);

// Whether code is one the program writes into a saved test.
bool IsAnswerCode(unsigned char code);
// The letter a code names ('A' to 'J'), or 0 for a blank or a skip.
char ChosenLetter(unsigned char code);

}  // namespace qeb::results_export

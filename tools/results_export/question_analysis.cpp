/*
 * Computes the statistics for each question and for the section over the saved tests of one
 * section. AnalyseSection selects the tests, drops those with bad codes or none of their questions
 * followable, and scores each over the readable questions, both as saved and by today's key. It
 * then ranks the tests by today's percentage to form the upper and lower groups. Each question's
 * counts, facility, discrimination, group difference and flags come from the scored tests, and its
 * variance adds to KR-20 and the standard error.
 */
#include "question_analysis.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "answer_follow.h"
#include "number_text.h"

namespace qeb::results_export {

namespace {

// Marks a question the test never presented; it is kept apart from 0, so it counts neither as an
// attempt nor as wrong.
constexpr signed char kNotTaken = -1;

// One counted test, followed to today's questions.
struct ScoredTest {
  std::vector<signed char> item;   // per readable question: kNotTaken, 0 wrong, 1 right by today's key
  std::vector<signed char> saved;  // the same as saved
  std::vector<char> letter;        // today's letter of the choice taken, 0 for none
  // All four vectors hold one entry per readable question, in the same order, so index k matches
  // readable[k].
  std::vector<FollowedAnswer> followed;
  int right = 0;  // by today's key
  int rightAsSaved = 0;
  int attempted = 0;
  // Both percentages are over the attempted questions only: 3 right of 4 attempted gives 75.
  double percentage = 0;  // as saved
  double percentageToday = 0;
};

std::string Times(int n) {
  if (n == 1) return "once";
  if (n == 2) return "twice";
  return std::to_string(n) + " times";
}

// The mean and the population standard deviation (none below two values).
struct Spread {
  std::optional<double> mean, sd;
};

// The population deviation divides by n: the values 50 and 100 give a mean of 75 and an sd of 25.
Spread SpreadOf(const std::vector<double>& values) {
  Spread spread;
  if (values.empty()) return spread;
  const double n = static_cast<double>(values.size());
  const double mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
  spread.mean = mean;
  if (values.size() < 2) return spread;
  double squares = 0;
  for (double v : values) squares += (v - mean) * (v - mean);
  spread.sd = std::sqrt(squares / n);
  return spread;
}

std::optional<double> Median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  // An even count averages the two middle values: 40, 60, 80, 90 gives 70.
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Pearson's correlation of x and y in %; none below two pairs or without variance.
std::optional<double> Correlation(const std::vector<double>& x, const std::vector<double>& y) {
  // y must be as long as x; AnalyseSection fills the two together.
  if (x.size() < 2) return std::nullopt;
  const double n = static_cast<double>(x.size());
  const double mx = std::accumulate(x.begin(), x.end(), 0.0) / n;
  const double my = std::accumulate(y.begin(), y.end(), 0.0) / n;
  double sxy = 0, sxx = 0, syy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  // Sums this small are rounding left over from values that are all equal.
  if (sxx < 1e-9 || syy < 1e-9) return std::nullopt;
  // Scaled by 100, so the result runs from -100 to 100.
  return 100.0 * sxy / std::sqrt(sxx * syy);
}

ScoredTest Score(const FollowedTest& test, const std::vector<const CourseQuestion*>& readable) {
  ScoredTest scored;
  for (const CourseQuestion* q : readable) {
    // Answers are indexed by position from 1, so test.answers must hold an entry for every
    // readable question's position.
    const FollowedAnswer& a = test.answers[static_cast<std::size_t>(q->position - 1)];
    scored.followed.push_back(a);
    if (!a.taken) {
      scored.item.push_back(kNotTaken);
      scored.saved.push_back(kNotTaken);
      scored.letter.push_back(0);
      continue;
    }
    scored.item.push_back(a.rightToday ? 1 : 0);
    scored.saved.push_back(a.rightAsSaved ? 1 : 0);
    scored.letter.push_back(a.letter);
    ++scored.attempted;
    // The bools add as 0 or 1; only taken questions reach this point.
    scored.right += a.rightToday;
    scored.rightAsSaved += a.rightAsSaved;
  }
  // With nothing attempted, both percentages stay 0; AnalyseSection drops such tests.
  if (scored.attempted > 0) {
    scored.percentage = 100.0 * scored.rightAsSaved / scored.attempted;
    scored.percentageToday = 100.0 * scored.right / scored.attempted;
  }
  return scored;
}

std::string Answers(int n) {
  return std::to_string(n) + (n == 1 ? " answer" : " answers");
}

// What the versions did to the question's answers: said whatever their number.
void AddVersionFlags(QuestionResult& q) {
  // Flags only when the changed key altered the number of right answers; keyChanged 3 with correct
  // equal to correctToday adds no flag.
  if (q.keyChanged > 0 && q.correct != q.correctToday)
    q.flags.push_back({FlagKind::kKeyChanged,
                       "since " + std::to_string(q.keyChanged) +
                           (q.keyChanged == 1 ? " answer was" : " answers were") + " saved, " +
                           (q.facility ? Decimal(*q.facility, 1) : std::string("-")) + " % right as saved, " +
                           (q.facilityToday ? Decimal(*q.facilityToday, 1) : std::string("-")) +
                           " % by today's key (qeb-class regrade rescores the tests)"});
  if (q.choiceGone > 0)
    q.flags.push_back({FlagKind::kChoicesChanged, Answers(q.choiceGone) +
                                                      " chose a choice no longer there and " +
                                                      (q.choiceGone == 1 ? "is" : "are") + " not counted"});
}

void AddFlags(QuestionResult& q, int upperTests) {
  AddVersionFlags(q);
  // The version flags come before this return, so they appear even below kMinAttemptsToJudge
  // attempts; the judgements need that many.
  if (q.attempts < kMinAttemptsToJudge) return;
  if (q.facilityToday && *q.facilityToday >= kTooEasyFrom)
    q.flags.push_back({FlagKind::kTooEasy, Decimal(*q.facilityToday, 1) + " % right, at or above " +
                                               Decimal(kTooEasyFrom, 0) + " %"});
  if (q.facilityToday && *q.facilityToday < kTooHardBelow)
    q.flags.push_back({FlagKind::kTooHard,
                       Decimal(*q.facilityToday, 1) + " % right, below " + Decimal(kTooHardBelow, 0) + " %"});
  if (q.discrimination && *q.discrimination < kDiscriminatesFrom)
    q.flags.push_back({FlagKind::kDoesNotDiscriminate, "correlation with the rest of the test " +
                                                           Decimal(*q.discrimination, 1) + " %, below " +
                                                           Decimal(kDiscriminatesFrom, 0) + " %"});
  const int key = q.question->answer - 'A';
  int drawn = -1;
  // drawn is the wrong letter the upper group chose most; on a tie the earlier letter stays, since
  // only a strictly larger count replaces it. With key A and upper counts A 2, B 3, C 3, drawn is
  // B.
  for (int letter = 0; letter < kLetters; ++letter)
    if (letter != key && (drawn < 0 || q.upperChoices[letter] > q.upperChoices[drawn])) drawn = letter;
  // With key B chosen once and C three times: 3 >= 2 and 3 > 1, so the key is flagged.
  if (q.upperChoices[drawn] >= kMinUpperForWrongKey && q.upperChoices[drawn] > q.upperChoices[key])
    q.flags.push_back({FlagKind::kProbableWrongKey,
                       "the upper group (" + std::to_string(upperTests) + " tests) chose " +
                           std::string(1, static_cast<char>('A' + drawn)) + " " +
                           Times(q.upperChoices[drawn]) + ", the key " + std::string(1, q.question->answer) +
                           " " + Times(q.upperChoices[key])});
}

}  // namespace

const char* FlagName(FlagKind kind) {
  switch (kind) {
    case FlagKind::kTooEasy: return "too easy";
    case FlagKind::kTooHard: return "too hard";
    case FlagKind::kDoesNotDiscriminate: return "does not discriminate";
    case FlagKind::kProbableWrongKey: return "probable wrong key";
    case FlagKind::kKeyChanged: return "key changed";
    case FlagKind::kChoicesChanged: return "choices changed";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

bool OnAnotherVersion(const TestResult& test, const SectionQuestions& questions) {
  // A code beyond the section's question count that is not blank answers a position the section no
  // longer has.
  for (std::size_t i = questions.questions.size(); i < test.codes.size(); ++i)
    if (static_cast<unsigned char>(test.codes[i]) != ' ') return true;
  return false;
}

std::optional<int> TooFewToJudge(const SectionAnalysis& a) {
  // With no tests there is nothing to report; otherwise the highest attempt count is returned only
  // while it stays below the threshold.
  if (a.tests == 0) return std::nullopt;
  int most = 0;
  for (const QuestionResult& q : a.questions) most = std::max(most, q.attempts);
  if (most >= kMinAttemptsToJudge) return std::nullopt;
  return most;
}

bool IsAnswerCode(unsigned char code) {
  // ':' follows '9', so '1' to ':' are ten codes, one for each of 'A' to 'J'.
  return code == ' ' || code == 'S' || (code >= 'A' && code <= 'J') || (code >= '1' && code <= ':');
}

char ChosenLetter(unsigned char code) {
  if (code >= 'A' && code <= 'J') return static_cast<char>(code);
  // A right answer is stored as its letter's code minus 16.
  if (code >= '1' && code <= ':') return static_cast<char>(code + 16);
  return 0;
}

SectionAnalysis AnalyseSection(const ClassResults& results, std::size_t section,
                               const SectionQuestions& questions, Attempts attempts,
                               std::vector<UnreadableTest>& unreadable) {
  SectionAnalysis analysis;
  analysis.section = section;
  // Unfetched questions give an analysis with only the section set and every count zero.
  if (!questions.fetched) return analysis;
  std::vector<const CourseQuestion*> readable;
  for (const CourseQuestion& q : questions.questions)
    if (q.readable) readable.push_back(&q);

  std::vector<ScoredTest> tests;
  MeanScore meanScore;
  for (std::size_t st = 0; st < results.students.size(); ++st) {
    for (const TestResult& test : results.students[st].tests) {
      if (test.section != section || !Selected(test, attempts)) continue;
      // The mean score counts every selected test before unreadable or unfollowable ones are
      // dropped, so scoredTests can exceed tests.
      meanScore.Add(test.count);
      const auto bad = std::find_if(test.codes.begin(), test.codes.end(),
                                    [](char c) { return !IsAnswerCode(static_cast<unsigned char>(c)); });
      if (bad != test.codes.end()) {
        ++analysis.unreadable;
        // The position is counted from 1, and the first bad code is recorded.
        unreadable.push_back({st, &test, static_cast<std::size_t>(bad - test.codes.begin()) + 1,
                              static_cast<unsigned char>(*bad)});
        continue;
      }
      const FollowedTest followed = FollowTest(test, questions, results.versions);
      if (!followed.followable) {
        ++analysis.leftOut;
        continue;
      }
      ScoredTest scored = Score(followed, readable);
      // A test with nothing attempted is counted nowhere: not as left out, not as unreadable, not
      // as analysed.
      if (scored.attempted == 0) continue;  // nothing in it to analyse
      if (!test.details) ++analysis.withoutVersion;
      tests.push_back(std::move(scored));
    }
  }
  analysis.scoredTests = meanScore.tests;
  analysis.meanScore = meanScore.Value();
  analysis.tests = static_cast<int>(tests.size());

  std::vector<double> percentages;
  // The mean, sd and median use the percentages as saved, while the ranking below uses today's.
  for (const ScoredTest& t : tests) percentages.push_back(t.percentage);
  const Spread spread = SpreadOf(percentages);
  analysis.followedMean = spread.mean;
  analysis.sd = spread.sd;
  analysis.median = Median(percentages);

  // The upper and the lower group: the best and the worst 27 % by percentage.
  std::vector<std::size_t> ranked(tests.size());
  std::iota(ranked.begin(), ranked.end(), 0);
  // stable_sort keeps tests with equal percentages in reading order (students, then their tests),
  // which decides who enters a group at its boundary.
  std::stable_sort(ranked.begin(), ranked.end(), [&tests](std::size_t a, std::size_t b) {
    return tests[a].percentageToday > tests[b].percentageToday;
  });
  // Each group is 27 % of the tests, rounded, at least 1 and at most half, so the groups never
  // overlap: 10 tests give lround(2.7) = 3, 3 tests give 1, and one test gives no groups.
  const std::size_t group =
      tests.size() < 2
          ? 0
          : std::clamp<std::size_t>(static_cast<std::size_t>(std::lround(kGroupShare * tests.size())), 1,
                                    tests.size() / 2);
  const std::vector<std::size_t> upper(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(group));
  const std::vector<std::size_t> lower(ranked.end() - static_cast<std::ptrdiff_t>(group), ranked.end());

  std::vector<double> raw;
  // The raw scores are today's right counts; their variance is KR-20's denominator.
  for (const ScoredTest& t : tests) raw.push_back(t.right);
  const Spread rawSpread = SpreadOf(raw);
  double itemVariances = 0;
  for (std::size_t k = 0; k < readable.size(); ++k) {
    QuestionResult q;
    q.question = readable[k];
    std::vector<double> item, rest;
    for (const ScoredTest& t : tests) {
      if (t.item[k] == kNotTaken) continue;
      ++q.attempts;
      q.correct += t.saved[k];
      q.correctToday += t.item[k];
      q.fromEarlierVersions += t.followed[k].throughEarlier;
      q.keyChanged += t.followed[k].keyChanged;
      const char letter = t.letter[k];
      if (letter == 0) ++q.skipped;
      if (letter != 0) ++q.choices[static_cast<std::size_t>(letter - 'A')];
      // A test with one attempted question has no rest to compare with (it would divide by zero),
      // so it is left out of the discrimination.
      if (t.attempted > 1) {
        item.push_back(t.item[k]);
        // rest is the percentage on the test's other attempted questions: 7 right of 10, this one
        // among them, gives 100*6/9, about 66.7.
        rest.push_back(100.0 * (t.right - t.item[k]) / (t.attempted - 1));
      }
    }
    // Counted over every test, including those that did not take the question.
    for (const ScoredTest& t : tests) q.choiceGone += t.followed[k].choiceGone;
    if (q.attempts > 0) {
      q.facility = 100.0 * q.correct / q.attempts;
      q.facilityToday = 100.0 * q.correctToday / q.attempts;
    }
    q.discrimination = Correlation(item, rest);
    auto groupFacility = [&](const std::vector<std::size_t>& members) -> std::optional<double> {
      int taken = 0, right = 0;
      for (std::size_t m : members) {
        if (tests[m].item[k] == kNotTaken) continue;
        ++taken;
        right += tests[m].item[k];
      }
      return taken > 0 ? std::optional<double>(100.0 * right / taken) : std::nullopt;
    };
    const std::optional<double> high = groupFacility(upper), low = groupFacility(lower);
    // Needs both groups to have taken the question: 100 and 33.3 give 66.7.
    if (high && low) q.upperLower = *high - *low;
    // Counts the upper group's chosen letters by today's letters; skips add nothing.
    for (std::size_t m : upper)
      if (tests[m].letter[k] != 0) ++q.upperChoices[static_cast<std::size_t>(tests[m].letter[k] - 'A')];
    AddFlags(q, static_cast<int>(group));
    // KR-20 is taken over the tests: a question a test did not take (one
    // saved before the question was added) counts as not right in it.
    if (!tests.empty()) {
      // 6 right over 10 tests gives p 0.6 and a variance of 0.24.
      const double p = static_cast<double>(q.correctToday) / static_cast<double>(tests.size());
      itemVariances += p * (1 - p);
    }
    analysis.questions.push_back(std::move(q));
  }

  const double k = static_cast<double>(readable.size());
  if (rawSpread.sd && readable.size() >= 2 && *rawSpread.sd > 1e-9) {
    // With k 10, item variances summing to 2.0 and a raw sd of 2: 10/9 * (1 - 0.5) gives about
    // 0.556.
    const double kr20 = k / (k - 1) * (1 - itemVariances / (*rawSpread.sd * *rawSpread.sd));
    if (std::isfinite(kr20)) {
      analysis.kr20 = kr20;
      // The SEM uses the sd of the saved percentages, so it is in percentage points; a KR-20 above
      // 1 (small item variances lifted by k/(k-1)) gives 0 instead of the root of a negative.
      if (analysis.sd) analysis.sem = *analysis.sd * std::sqrt(std::max(0.0, 1 - kr20));
    }
  }
  return analysis;
}

}  // namespace qeb::results_export

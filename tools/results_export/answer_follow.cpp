/*
 * Follows a saved test's answers onto today's questions of its section. VersionOf decides which
 * version the test was taken on, or finds that today's positions hold its questions. FollowTest
 * then maps each answered position through MatchPositions and translates letters by choice
 * fingerprint. RescoreTest reuses the same matching to rewrite the saved codes against today's
 * keys. KeyChoice gives the fingerprint that both use to detect a changed key.
 */
#include "answer_follow.h"

#include <algorithm>

#include "question_analysis.h"

namespace qeb::results_export {

namespace {

bool IsRightCode(unsigned char code) {
  // Right answers are stored as the codes '1' through ':', each being its letter minus 16.
  return code >= '1' && code <= ':';
}

}  // namespace

std::uint32_t KeyChoice(const students::QuestionVersion& q) {
  // 'B' picks choices[1]; no answer, or a letter past the choices, gives 0.
  const auto index = static_cast<std::size_t>(q.answer - 'A');
  return q.answer != 0 && index < q.choices.size() ? q.choices[index] : 0;
}

std::vector<int> MatchPositions(const students::SectionVersion& old, const students::SectionVersion& now) {
  std::vector<int> to(old.questions.size(), -1);
  std::vector<bool> taken(now.questions.size(), false);
  // Each pass gives every still-unmatched old question the first unclaimed new question it equals,
  // so each new position is claimed at most once and duplicates pair off in order.
  auto pass = [&](auto same) {
    for (std::size_t p = 0; p < old.questions.size(); ++p) {
      if (to[p] >= 0) continue;
      for (std::size_t q = 0; q < now.questions.size(); ++q)
        if (!taken[q] && same(old.questions[p], now.questions[q])) {
          to[p] = static_cast<int>(q);
          taken[q] = true;
          break;
        }
    }
  };
  // Identity is tried over all questions before stems, so a stem matches only among the questions
  // that identities left free.
  pass([](const auto& a, const auto& b) { return a.identity == b.identity; });
  pass([](const auto& a, const auto& b) { return a.stem == b.stem; });
  return to;
}

namespace {

// The version a test was taken on (see the top of answer_follow.h).
struct TakenOn {
  const students::SectionVersion* version = nullptr;  // known
  bool samePositions = false;                         // not known, but today's positions hold its questions
};

TakenOn VersionOf(const TestResult& test, const SectionQuestions& today, const Versions& versions) {
  TakenOn on;
  if (!test.details) {
    // Without details, today's positions are used unless the test answers a position past today's
    // last.
    on.samePositions = !OnAnotherVersion(test, today);
    return on;
  }
  const std::uint64_t fingerprint = test.details->Fingerprint;
  // Checked in this order: a recorded version, today's version, the first recorded version of the
  // same keys, then today's keys by position.
  if (const students::SectionVersion* recorded = versions.Find(fingerprint))
    on.version = recorded;
  else if (fingerprint == today.versionFingerprint)
    on.version = &today.version;
  else if (const students::SectionVersion* earlier = versions.FirstOfSection(fingerprint))
    on.version = earlier;
  else
    on.samePositions = fingerprint == today.fingerprint;
  return on;
}

}  // namespace

FollowedTest FollowTest(const TestResult& test, const SectionQuestions& today, const Versions& versions) {
  FollowedTest followed;
  const students::SectionVersion& now = today.version;
  followed.answers.resize(now.questions.size());
  const TakenOn on = VersionOf(test, today, versions);
  const students::SectionVersion* old = on.version;
  const bool samePositions = on.samePositions;
  followed.versionKnown = old != nullptr;
  if (old == nullptr && !samePositions) return followed;

  if (samePositions) {
    // Codes past today's last question are ignored, and blank codes leave the answer untaken.
    for (std::size_t q = 0; q < now.questions.size() && q < test.codes.size(); ++q) {
      const auto code = static_cast<unsigned char>(test.codes[q]);
      if (code == ' ') continue;
      FollowedAnswer& a = followed.answers[q];
      a.taken = true;
      a.letter = ChosenLetter(code);
      a.rightAsSaved = IsRightCode(code);
      a.rightToday = a.letter != 0 && a.letter == now.questions[q].answer;
      // The key it was saved under is not known; a score that differs says it changed.
      a.keyChanged = a.rightAsSaved != a.rightToday;
      followed.followable = true;
    }
    return followed;
  }

  const std::vector<int> to = MatchPositions(*old, now);
  for (std::size_t p = 0; p < old->questions.size() && p < test.codes.size(); ++p) {
    const auto code = static_cast<unsigned char>(test.codes[p]);
    if (to[p] < 0) {
      // Blank answers to removed questions are not counted as removed.
      if (code != ' ') {
        ++followed.removedAnswers;
        followed.removedRight += IsRightCode(code);
      }
      continue;
    }
    // A matched position makes the test followable even when its own code is blank.
    followed.followable = true;
    if (code == ' ') continue;
    const students::QuestionVersion& was = old->questions[p];
    const auto q = static_cast<std::size_t>(to[p]);
    const students::QuestionVersion& is = now.questions[q];
    FollowedAnswer& a = followed.answers[q];
    a.throughEarlier = p != q || was.choices != is.choices || was.answer != is.answer;
    a.keyChanged = KeyChoice(was) != KeyChoice(is);
    a.rightAsSaved = IsRightCode(code);
    const char letter = ChosenLetter(code);
    if (letter != 0) {
      const auto index = static_cast<std::size_t>(letter - 'A');
      int found = -1;
      // The letter's old choice is looked up by fingerprint among today's choices: old {x, y, z}
      // with 'B', against today's {y, x, z}, gives 'A'.
      if (index < was.choices.size())
        for (std::size_t c = 0; c < is.choices.size(); ++c)
          if (is.choices[c] == was.choices[index]) {
            found = static_cast<int>(c);
            break;
          }
      if (found < 0) {
        a.choiceGone = true;
        // taken stays false, so the answer is not counted.
        continue;
      }
      a.letter = static_cast<char>('A' + found);
    }
    // A skipped question (letter 0) is still taken, but it is never right today.
    a.taken = true;
    a.rightToday = a.letter != 0 && a.letter == is.answer;
  }
  return followed;
}

std::optional<Rescored> RescoreTest(const TestResult& test, const SectionQuestions& today,
                                    const Versions& versions) {
  const TakenOn on = VersionOf(test, today, versions);
  if (on.version == nullptr && !on.samePositions) return std::nullopt;
  // Starts from the test's own version, or from today's when only positions are known; that
  // version's keys are then replaced by today's.
  Rescored rescored{test.codes, on.version != nullptr ? *on.version : today.version};
  std::vector<int> to;
  if (on.version != nullptr) {
    to = MatchPositions(*on.version, today.version);
  } else {
    // Identity mapping, since the positions are today's.
    for (std::size_t p = 0; p < today.version.questions.size(); ++p) to.push_back(static_cast<int>(p));
  }
  for (std::size_t p = 0; p < rescored.version.questions.size(); ++p) {
    if (to[p] < 0) continue;
    students::QuestionVersion& was = rescored.version.questions[p];
    const std::uint32_t key = KeyChoice(today.version.questions[static_cast<std::size_t>(to[p])]);
    const auto shown = std::find(was.choices.begin(), was.choices.end(), key);
    // A key of 0, or a key whose choice the student was not shown, leaves that question's answer
    // and code as saved.
    if (key == 0 || shown == was.choices.end()) continue;
    // The new key is the letter under which today's key choice was shown: shown {x, y, z} with
    // today's key choice y sets 'B'.
    was.answer = static_cast<char>('A' + (shown - was.choices.begin()));
    // Codes shorter than the version leave the later questions with only their key updated.
    if (p >= rescored.codes.size()) continue;
    const char letter = ChosenLetter(static_cast<unsigned char>(rescored.codes[p]));
    // Blank and skipped codes stay as they are.
    if (letter == 0) continue;
    // A right answer is stored as its letter's code minus 16.
    rescored.codes[p] = letter == was.answer ? static_cast<char>(letter - 16) : letter;
  }
  return rescored;
}

}  // namespace qeb::results_export

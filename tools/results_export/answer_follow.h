// Following a saved test's answers to today's questions of its section.
// Answers are saved as letters by position; the version the test was taken
// on (the versions file, question_versions.h) says which question stood at
// each position and which choice each letter meant. An answer is followed
// to today's question of the same identity (its name, else its stem), and
// its letter to today's letter of the same choice text: a question appended
// or moved keeps its answers, reordered choices are translated, a removed
// question's answers leave, and an answer whose choice was reworded or
// removed is not counted. The score as saved is the one the student was
// shown; the score as keyed today is the one a regrade would give.
//
// Which version a test was taken on:
//  - the version its details name, when the versions file holds it, or when
//    it is today's version;
//  - saved before versions were kept (its details hold the fingerprint of its
//    section's question keys): the first version of those keys that the
//    versions file holds, the one in place when versions began to be kept;
//    without one, today's version when the keys are today's;
//  - without details: today's version by position, when it answers no
//    position past today's last;
//  - otherwise none of its questions can be followed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "class_results.h"
#include "section_questions.h"
#include "students/question_versions.h"

namespace qeb::results_export {

struct FollowedAnswer {
  bool taken = false;           // presented and answered or skipped, and counted
  char letter = 0;              // today's letter of the choice taken; 0 skipped
  bool rightAsSaved = false;    // scored right when saved
  bool rightToday = false;      // right by today's key
  bool throughEarlier = false;  // saved on a version that held this question otherwise
  bool keyChanged = false;      // saved under another key than today's
  bool choiceGone = false;      // its choice is no longer there: not counted (taken is false)
};

struct FollowedTest {
  bool followable = false;              // at least one of its questions can be followed
  bool versionKnown = false;            // its version was recorded (else matched by fingerprint or position)
  std::vector<FollowedAnswer> answers;  // by today's position
  // Answers (not blank) to questions no longer in the section, and how many of them were right as saved.
  int removedAnswers = 0;
  int removedRight = 0;
};

using Versions = students::VersionsFile;

// Today's position (from 0) of each of an earlier version's positions, or
// -1 for a question no longer there: first by identity, then by stem.
std::vector<int> MatchPositions(const students::SectionVersion& old, const students::SectionVersion& now);
// The fingerprint of the key's choice text; 0 when the answer names none.
std::uint32_t KeyChoice(const students::QuestionVersion& q);

FollowedTest FollowTest(const TestResult& test, const SectionQuestions& today, const Versions& versions);

// A test rescored by today's keys, where it stands: each answer to a
// question still in the section gets the right flag of today's key when
// that key's choice was among the choices the student was shown; answers
// to removed questions, and to questions whose key's choice was not shown,
// keep theirs. version is the test's version with those keys, the one the
// new codes are saved on. None when the test cannot be followed.
struct Rescored {
  std::string codes;
  students::SectionVersion version;
};
std::optional<Rescored> RescoreTest(const TestResult& test, const SectionQuestions& today,
                                    const Versions& versions);

}  // namespace qeb::results_export

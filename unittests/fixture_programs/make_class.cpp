// make_class OUTDIR STUDENTS TESTS: compiles the sample course into OUTDIR
// and gives it a class of STUDENTS students who have each saved TESTS
// tests, the same class for the same figures; TESTS "full" gives them as
// many tests, round by round, as fill the response file to its last record
// number. Students differ in ability and get better with practice, each
// question has its own difficulty, and the first question of the first
// section has a key the able students disagree with, so that the question
// analysis has something to show. Every test is stamped with plausible
// times over a school term and the account it was saved from (now and
// then another student's). For the class report's browser test and for
// timing qeb-results on a realistic class.
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "course/course_build.h"
#include "platform/letter_case.h"
#include "results_export/section_catalogue.h"
#include "results_export/section_questions.h"
#include "shared/data_dir.h"
#include "students/question_versions.h"
#include "support/bank_builder.h"
#include "support/class_builder.h"

namespace {

using qeb::results_export::CourseQuestion;
using qeb::results_export::SectionQuestions;

const std::vector<std::string> kFirstNames = {
    "ANN", "BOB", "CARL", "DORA", "ED",  "FAY", "GUS", "HAL", "IDA", "JON", "KAY",  "LEO", "MAY",
    "NED", "OLA", "PIA",  "ROY",  "SUE", "TED", "UMA", "VAL", "WES", "XIA", "YVES", "ZOE"};
const std::vector<std::string> kLastNames = {"LEE",  "O'NEIL", "KING", "WU",    "COX",  "DIAZ",  "FOX",
                                             "GRAY", "HILL",   "IVES", "JAMES", "KHAN", "LOPEZ", "MOSS",
                                             "NASH", "ORR",    "PARK", "QUINN", "ROSS", "SHAW"};

// The term starts on Monday 2026-01-12, 08:00 UTC.
constexpr std::int64_t kTermStart = 1'768'204'800;
constexpr std::int64_t kDay = 24 * 60 * 60;

struct SampleSection {
  std::string key;
  SectionQuestions questions;
  std::vector<double> difficulty;  // per question, on the students' ability scale
};

std::vector<SampleSection> SampleSections(const std::string& dir) {
  qeb::course::DataDir data(dir);
  if (auto problem = qeb::course::OpenDataDir(data)) throw std::runtime_error(*problem);
  std::vector<SampleSection> sections;
  for (const auto& s : qeb::results_export::ReadSectionCatalogue(data.db).sections) {
    const qeb::results_export::Section section{s.key, s.key, s.testTitle, s.sectionTitle, true};
    sections.push_back({s.key, qeb::results_export::ReadSectionQuestions(data.db, section), {}});
  }
  return sections;
}

std::string Account(const std::string& name) {
  std::string account;
  for (char c : name) {
    if (c == ' ')
      account += '.';
    else if (qeb::platform::IsLetter(c))
      account += qeb::platform::LowerLetter(c);
  }
  return account;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_class OUTDIR STUDENTS TESTS|full\n";
    return 2;
  }
  const std::string dir = argv[1];
  const int studentCount = std::atoi(argv[2]);
  const bool full = std::string(argv[3]) == "full";
  const int testCount = full ? 0 : std::atoi(argv[3]);
  const int maxStudents = static_cast<int>(kFirstNames.size() * kLastNames.size());
  if (studentCount < 1 || studentCount > maxStudents || (!full && testCount < 0)) {
    std::cerr << "make_class: 1 to " << maxStudents << " students, and a number of tests or \"full\"\n";
    return 2;
  }
  // Each test of the sample course fits one response record.
  if (!full && static_cast<long long>(studentCount) * testCount > qeb::students::kMaxRecords) {
    std::cerr << "make_class: " << studentCount << " students with " << testCount << " tests each need "
              << static_cast<long long>(studentCount) * testCount << " response records; the response file "
              << "holds at most " << qeb::students::kMaxRecords << " (use \"full\" to fill it)\n";
    return 2;
  }
  qeb::course::Diagnostics diag;
  qeb::course::BuildFigures figures;
  if (!qeb::course::BuildCourse(std::string(QEB_SOURCE_DIR) + "/sample/course", dir, diag, figures)) {
    std::cerr << "make_class: the sample course does not compile\n";
    return 1;
  }
  std::vector<SampleSection> sections = SampleSections(dir);

  std::mt19937 random(20261213);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::normal_distribution<double> spread(0.0, 1.0);
  // From hard to easy, and a spread of questions within each section.
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const double level = 1.0 - 2.0 * static_cast<double>(s) / static_cast<double>(sections.size() - 1);
    for (std::size_t q = 0; q < sections[s].questions.questions.size(); ++q)
      sections[s].difficulty.push_back(level + 1.6 * (chance(random) - 0.5));
  }

  const int perStudent = full ? (qeb::students::kMaxRecords + studentCount - 1) / studentCount : testCount;
  std::vector<qeb::support::StudentPlan> students;
  std::vector<std::vector<qeb::students::TestDetails>> stamps;
  long long records = 0;
  for (int s = 0; s < studentCount; ++s) {
    const std::size_t first = static_cast<std::size_t>(s) % kFirstNames.size();
    const std::size_t last = (static_cast<std::size_t>(s) / kFirstNames.size() + first) % kLastNames.size();
    students.push_back({kFirstNames[first] + " " + kLastNames[last], std::nullopt, {}});
    stamps.emplace_back();
  }
  // Round by round, as the class builder writes them, until each student
  // has its tests or the response file is full.
  std::vector<double> ability;
  for (int s = 0; s < studentCount; ++s) ability.push_back(spread(random));
  for (int t = 0; t < perStudent; ++t) {
    for (int s = 0; s < studentCount && records < qeb::students::kMaxRecords; ++s, ++records) {
      qeb::support::StudentPlan& student = students[static_cast<std::size_t>(s)];
      const std::size_t pick = static_cast<std::size_t>(random() % sections.size());
      const SampleSection& section = sections[pick];
      int before = 0;
      for (const auto& test : student.tests) before += test.sectionKey == section.key;
      const double practice = 0.25 * before;
      std::string answers;
      for (std::size_t q = 0; q < section.questions.questions.size(); ++q) {
        const CourseQuestion& question = section.questions.questions[q];
        const int choices = static_cast<int>(question.choices.size());
        const double p = 1.0 / (1.0 + std::exp(-1.7 * (ability[static_cast<std::size_t>(s)] + practice -
                                                       section.difficulty[q])));
        // The planted question: what the able students know to be right is
        // the letter after the key.
        const bool planted = pick == 0 && q == 0;
        const char key = question.answer;
        const char known = planted ? static_cast<char>('A' + (key - 'A' + 1) % choices) : key;
        char letter = known;
        if (chance(random) >= p) {
          letter = static_cast<char>('A' + random() % static_cast<unsigned>(choices - 1));
          if (letter >= known) ++letter;
        }
        if (chance(random) < 0.01) {
          answers += 'S';
        } else {
          answers += letter == key ? static_cast<char>(letter - 16) : letter;
        }
      }
      student.tests.push_back({section.key, answers});
      // Mostly in the afternoons, a few days apart; now and then from the
      // account of the student at the next desk.
      const std::int64_t saved = kTermStart + (t * 3 + static_cast<int>(random() % 3)) * kDay +
                                 static_cast<std::int64_t>(random() % (8 * 3600));
      const std::int64_t started = saved - 240 - static_cast<std::int64_t>(random() % 1200);
      const std::string& account = chance(random) < 0.03
                                       ? students[static_cast<std::size_t>((s + 1) % studentCount)].name
                                       : student.name;
      stamps[static_cast<std::size_t>(s)].push_back(
          {started, saved, section.questions.versionFingerprint, Account(account)});
    }
  }
  qeb::support::WriteClass(dir, students, [&stamps](std::size_t student, std::size_t test) {
    return std::optional<qeb::students::TestDetails>(stamps[student][test]);
  });
  // The tests were taken on the sections as they are: their versions, as
  // the program records them.
  std::string versions;
  for (const SampleSection& section : sections)
    versions += qeb::students::PackVersion(section.questions.version);
  qeb::support::WriteHostFile(dir + "/" + qeb::students::kVersionsFileName, versions);
  return 0;
}

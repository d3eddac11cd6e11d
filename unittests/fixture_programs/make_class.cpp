// make_class OUTDIR STUDENTS TESTS: compiles the sample course into OUTDIR
// and gives it a class of STUDENTS students who have each saved TESTS
// tests, the same class for the same figures. Each section has its own
// difficulty and students get better with practice, so that charts of the
// class show something. For the class report's browser test and for
// timing qeb-results on a realistic class.
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "course/course_build.h"
#include "course/data_dir.h"
#include "section_catalogue.h"
#include "support/class_builder.h"

namespace {

const std::vector<std::string> kFirstNames = {
    "ANN", "BOB", "CARL", "DORA", "ED",  "FAY", "GUS", "HAL", "IDA", "JON", "KAY",  "LEO", "MAY",
    "NED", "OLA", "PIA",  "ROY",  "SUE", "TED", "UMA", "VAL", "WES", "XIA", "YVES", "ZOE"};
const std::vector<std::string> kLastNames = {"LEE",  "O'NEIL", "KING", "WU",    "COX",  "DIAZ",  "FOX",
                                             "GRAY", "HILL",   "IVES", "JAMES", "KHAN", "LOPEZ", "MOSS",
                                             "NASH", "ORR",    "PARK", "QUINN", "ROSS", "SHAW"};

std::vector<std::string> SampleSections(const std::string& dir) {
  qeb::course::DataDir data(dir);
  if (auto problem = qeb::course::OpenDataDir(data)) throw std::runtime_error(*problem);
  std::vector<std::string> keys;
  for (const auto& section : qeb::results_export::ReadSectionCatalogue(data.db).sections)
    keys.push_back(section.key);
  return keys;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_class OUTDIR STUDENTS TESTS\n";
    return 2;
  }
  const std::string dir = argv[1];
  const int studentCount = std::atoi(argv[2]);
  const int testCount = std::atoi(argv[3]);
  if (studentCount < 1 || studentCount > static_cast<int>(kFirstNames.size() * kLastNames.size())) {
    std::cerr << "make_class: 1 to " << kFirstNames.size() * kLastNames.size() << " students\n";
    return 2;
  }
  qeb::course::Diagnostics diag;
  qeb::course::BuildFigures figures;
  if (!qeb::course::BuildCourse(std::string(QEB_SOURCE_DIR) + "/sample/course", dir, diag, figures)) {
    std::cerr << "make_class: the sample course does not compile\n";
    return 1;
  }
  const std::vector<std::string> sections = SampleSections(dir);

  std::mt19937 random(20261213);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::vector<qeb::support::StudentPlan> students;
  for (int s = 0; s < studentCount; ++s) {
    const std::size_t first = static_cast<std::size_t>(s) % kFirstNames.size();
    const std::size_t last = (static_cast<std::size_t>(s) / kFirstNames.size() + first) % kLastNames.size();
    qeb::support::StudentPlan student{kFirstNames[first] + " " + kLastNames[last], std::nullopt, {}};
    const double ability = 0.15 * chance(random) - 0.05;
    for (int t = 0; t < testCount; ++t) {
      const std::size_t section = static_cast<std::size_t>(random() % sections.size());
      // From hard (35 % right) to easy (90 %), a little better each time.
      const double right = 0.35 +
                           0.55 * static_cast<double>(section) / static_cast<double>(sections.size() - 1) +
                           ability + 0.02 * t;
      std::string answers;
      for (int q = 0; q < 8; ++q) {
        const double draw = chance(random);
        answers += draw < right ? static_cast<char>('1' + random() % 4)
                                : (draw < 0.97 ? static_cast<char>('A' + random() % 4) : 'S');
      }
      student.tests.push_back({sections[section], answers});
    }
    students.push_back(std::move(student));
  }
  qeb::support::WriteClass(dir, students);
  return 0;
}

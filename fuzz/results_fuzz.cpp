// qeb-results' walk of a class on any student, response and details file,
// over the sample course with one of its files damaged: reading the class,
// the question analysis of every section with tests (first, last and every
// attempt), and every output made of them. Whatever the bytes, the walk
// ends with results or an I/O error, never crashes or hangs, and the
// analysis adds up: every attempt at a question chose a letter or skipped,
// and no more were right than tried.
//
// Input, parts cut at "\n@@\n": the damage (a byte choosing the file, two
// bytes of offset, then the bytes written there), the student file, the
// response file, the details file (none when empty), the versions file
// (none when empty).
#include <cstdint>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/io_error.h"
#include "results_export/answer_follow.h"
#include "results_export/class_analysis.h"
#include "results_export/html_report.h"
#include "results_export/item_report.h"
#include "results_export/results_export.h"
#include "results_export/results_reader.h"
#include "sample_course.h"
#include "shared/data_dir.h"
#include "students/question_versions.h"
#include "students/test_details.h"

namespace {

using namespace qeb::results_export;

void CheckAddsUp(const ClassAnalysis& analysis) {
  for (const SectionAnalysis& section : analysis.sections)
    for (const QuestionResult& q : section.questions) {
      const int chosen = std::accumulate(q.choices.begin(), q.choices.end(), 0);
      if (chosen + q.skipped != q.attempts || q.correct > q.attempts || q.attempts > section.tests)
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  namespace fuzzing = qeb::fuzzing;
  static const fuzzing::WorkDir root("results");
  const fs::path& base = fuzzing::BaseCourse(root);
  const std::vector<std::string> parts = fuzzing::SplitInput(data, size, 5);
  const fs::path dir = root.path / "data";
  fuzzing::CopyCourse(base, dir);
  fuzzing::Damage(dir, parts[0]);
  fuzzing::WriteHostFile(dir / "QEB~STU.DAT", parts[1]);
  fuzzing::WriteHostFile(dir / "QEB~RSP.DAT", parts[2]);
  if (!parts[3].empty()) fuzzing::WriteHostFile(dir / qeb::students::kDetailsFileName, parts[3]);
  if (!parts[4].empty()) fuzzing::WriteHostFile(dir / qeb::students::kVersionsFileName, parts[4]);

  qeb::course::DataDir dataDir(dir.string());
  if (qeb::course::OpenDataDir(dataDir)) return 0;  // a course too damaged to open is qeb-dump's business
  try {
    ClassResults results = ReadClassResults(dataDir);
    std::ostringstream out;
    WriteCsv(out, results);
    WriteJson(out, results);
    for (Attempts attempts : {Attempts::kFirst, Attempts::kLast, Attempts::kAll}) {
      const ClassAnalysis analysis = AnalyseClass(dataDir, results, "", attempts);
      CheckAddsUp(analysis);
      WriteItemsText(out, results, analysis.sections, attempts);
      WriteItemsText(out, results, analysis.sections, attempts, 80);  // on a terminal of 80 columns
      WriteItemsCsv(out, results, analysis.sections);
      WriteItemsJson(out, results, analysis.sections);
      out << HtmlReport(results, analysis, attempts, {"course", "where", "made"});
      // What a regrade would write: the same positions, on a version whose
      // fingerprint reads back.
      for (const StudentResults& student : results.students)
        for (const TestResult& test : student.tests) {
          if (test.section >= analysis.questions.size() || !analysis.questions[test.section].fetched)
            continue;
          const auto rescored = RescoreTest(test, analysis.questions[test.section], results.versions);
          if (rescored && rescored->codes.size() != test.codes.size()) __builtin_trap();
        }
    }
  } catch (const qeb::platform::IoError&) {
    // Reported as qeb-results reports it: the data cannot be read.
  }
  return 0;
}

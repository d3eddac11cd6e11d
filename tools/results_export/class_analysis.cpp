/*
 * Builds a class's question analysis from the saved results. It first marks the sections that any
 * student has a test in. It then reads the questions of each chosen section from the data disk,
 * copies every reading problem into the results, and analyses the sections whose questions could
 * be fetched. Tests with unreadable answer codes are gathered across all sections and reported
 * only after every section has been analysed, one problem line each.
 */
#include "class_analysis.h"

#include <cstdio>
#include <vector>

#include "section_questions.h"

namespace qeb::results_export {

ClassAnalysis AnalyseClass(course::DataDir& data, ClassResults& results, const std::string& sectionKey,
                           Attempts attempts) {
  ClassAnalysis analysis;
  // The flags are indexed like results.sections. A section is marked true when at least one
  // student saved a test in it.
  std::vector<bool> tested(results.sections.size(), false);
  for (const StudentResults& student : results.students)
    for (const TestResult& test : student.tests) tested[test.section] = true;
  // The questions vector is sized to every section, so its index matches results.sections.
  // Sections that are skipped keep a default entry.
  analysis.questions.resize(results.sections.size());
  std::vector<UnreadableTest> unreadable;
  for (std::size_t s = 0; s < results.sections.size(); ++s) {
    const Section& section = results.sections[s];
    // A section not on the disk is skipped in both modes. With no key given, untested sections are
    // skipped; with a key, every other section is.
    if (!section.onDisk || (sectionKey.empty() ? !tested[s] : section.key != sectionKey)) continue;
    analysis.questions[s] = ReadSectionQuestions(data.db, section);
    // The problems are copied before the fetched check, so a section whose questions could not be
    // fetched still reports why.
    for (const std::string& problem : analysis.questions[s].problems) results.problems.push_back(problem);
    if (!analysis.questions[s].fetched) continue;
    // AnalyseSection appends to unreadable, which is shared by every section in this loop.
    analysis.sections.push_back(AnalyseSection(results, s, analysis.questions[s], attempts, unreadable));
  }
  for (const UnreadableTest& bad : unreadable) {
    char code[8];
    // The code is printed in hexadecimal with two digits, so a code of 7 reads "0x07".
    std::snprintf(code, sizeof code, "0x%02x", bad.code);
    results.problems.push_back(results.students[bad.student].name + ": record " +
                               std::to_string(bad.test->firstRecord) + ": answer code " + code +
                               " of question " + std::to_string(bad.position) +
                               " is none the program writes; the test is left out of the question analysis");
  }
  return analysis;
}

}  // namespace qeb::results_export

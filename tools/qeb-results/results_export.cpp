/*
 * Exports one row per saved test, student by student and test by test within each student, as CSV
 * or as a JSON array of objects. ForEachRow gives both formats the same order and looks up each
 * test's section. Text fields pass through CsvField or JsonString, and numbers are written as they
 * are.
 */
#include "results_export.h"

#include <functional>

#include "text_escape.h"

namespace qeb::results_export {

namespace {

// Calls row for every saved test of the class, in export order.
void ForEachRow(const ClassResults& results,
                const std::function<void(const StudentResults&, const Section&, const TestResult&)>& row) {
  for (const StudentResults& student : results.students)
    for (const TestResult& test : student.tests) row(student, results.sections[test.section], test);
}

}  // namespace

void WriteCsv(std::ostream& out, const ClassResults& results) {
  // Rows end with CRLF, the header included.
  out << "Last name,First name,Test,Section,Section key,Attempt,Answered,Correct,Percentage\r\n";
  ForEachRow(results, [&out](const StudentResults& student, const Section& section, const TestResult& test) {
    // A test with no percentage leaves the field empty here and writes null in JSON.
    const std::optional<int> percentage = Percentage(test.count);
    out << CsvField(student.lastName) << ',' << CsvField(student.firstName) << ','
        << CsvField(section.testTitle) << ',' << CsvField(section.sectionTitle) << ','
        << CsvField(section.key) << ',' << test.attempt << ',' << test.count.answered << ','
        << test.count.correct << ',' << (percentage ? std::to_string(*percentage) : "") << "\r\n";
  });
}

void WriteJson(std::ostream& out, const ClassResults& results) {
  out << "[";
  // Each object is preceded by a separator: a bare newline for the first, then a comma and
  // newline. So no comma trails the last, and an empty class writes "[\n]\n".
  const char* separator = "\n";
  ForEachRow(results, [&](const StudentResults& student, const Section& section, const TestResult& test) {
    const std::optional<int> percentage = Percentage(test.count);
    out << separator << "  {\"lastName\": " << JsonString(student.lastName)
        << ", \"firstName\": " << JsonString(student.firstName)
        << ", \"test\": " << JsonString(section.testTitle)
        << ", \"section\": " << JsonString(section.sectionTitle)
        << ", \"sectionKey\": " << JsonString(section.key) << ", \"attempt\": " << test.attempt
        << ", \"answered\": " << test.count.answered << ", \"correct\": " << test.count.correct
        << ", \"percentage\": " << (percentage ? std::to_string(*percentage) : "null") << "}";
    separator = ",\n";
  });
  out << "\n]\n";
}

}  // namespace qeb::results_export

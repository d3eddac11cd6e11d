/*
 * Writes the saved tests one row each, as CSV or as JSON: ForEachRow walks the students and each
 * student's tests in the order ClassResults holds them, handing each test with its student and
 * section to the writer. Times and the account come from the test's details, so a test without
 * details leaves them empty in CSV and null in JSON.
 */
#include "results_export.h"

#include <functional>

#include "local_time.h"
#include "text_escape.h"

namespace qeb::results_export {

namespace {

// Calls row for every saved test of the class, in export order.
void ForEachRow(const ClassResults& results,
                const std::function<void(const StudentResults&, const Section&, const TestResult&)>& row) {
  for (const StudentResults& student : results.students)
    for (const TestResult& test : student.tests) row(student, results.sections[test.section], test);
}

// The minutes a test took, as text; empty when unknown.
std::string Minutes(const TestResult& test) {
  if (!test.details) return {};
  const std::optional<std::int64_t> minutes = MinutesTaken(test.details->Started, test.details->Saved);
  return minutes ? std::to_string(*minutes) : std::string();
}

// A JSON string, or null for an empty text (a time the details file does
// not know).
std::string JsonOrNull(const std::string& text) {
  return text.empty() ? "null" : JsonString(text);
}

}  // namespace

void WriteCsv(std::ostream& out, const ClassResults& results) {
  // Columns only ever come at the end, so that spreadsheets made from an
  // older export keep working.
  out << "Last name,First name,Test,Section,Section key,Attempt,Answered,Correct,Percentage,"
         "Started,Saved,Minutes,Account\r\n";
  // Thirteen fields per row, matching the header; the percentage field is empty when Percentage
  // gives none.
  ForEachRow(results, [&out](const StudentResults& student, const Section& section, const TestResult& test) {
    const std::optional<int> percentage = Percentage(test.count);
    out << CsvField(student.lastName) << ',' << CsvField(student.firstName) << ','
        << CsvField(section.testTitle) << ',' << CsvField(section.sectionTitle) << ','
        << CsvField(section.key) << ',' << test.attempt << ',' << test.count.answered << ','
        << test.count.correct << ',' << (percentage ? std::to_string(*percentage) : "") << ',';
    if (test.details) {
      out << LocalMinute(test.details->Started) << ',' << LocalMinute(test.details->Saved) << ','
          << Minutes(test) << ',' << CsvField(HostText(test.details->Account));
    } else {
      // Three commas leave Started, Saved, Minutes and Account empty, keeping the row's field
      // count.
      out << ",,,";
    }
    out << "\r\n";
  });
}

void WriteJson(std::ostream& out, const ClassResults& results) {
  out << "[";
  // The first row follows the bracket after a newline, each later one after a comma and newline;
  // an empty class gives the bracket, a newline and the closing bracket.
  const char* separator = "\n";
  ForEachRow(results, [&](const StudentResults& student, const Section& section, const TestResult& test) {
    const std::optional<int> percentage = Percentage(test.count);
    out << separator << "  {\"lastName\": " << JsonString(student.lastName)
        << ", \"firstName\": " << JsonString(student.firstName)
        << ", \"test\": " << JsonString(section.testTitle)
        << ", \"section\": " << JsonString(section.sectionTitle)
        << ", \"sectionKey\": " << JsonString(section.key) << ", \"attempt\": " << test.attempt
        << ", \"answered\": " << test.count.answered << ", \"correct\": " << test.count.correct
        << ", \"percentage\": " << (percentage ? std::to_string(*percentage) : "null");
    const std::string minutes = Minutes(test);
    // started and saved are null without details, and minutes is a bare number or null.
    out << ", \"started\": " << JsonOrNull(test.details ? LocalIso(test.details->Started) : "")
        << ", \"saved\": " << JsonOrNull(test.details ? LocalIso(test.details->Saved) : "")
        << ", \"minutes\": " << (minutes.empty() ? "null" : minutes)
        << ", \"account\": " << (test.details ? JsonString(HostText(test.details->Account)) : "null") << "}";
    separator = ",\n";
  });
  out << "\n]\n";
}

}  // namespace qeb::results_export

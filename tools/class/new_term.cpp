/*
 * Builds the students' and response records of a new term in memory from the current ones.
 * KeepLastTests first walks each named student's response chain, giving every record to the first
 * student whose chain reaches it and grouping the records into tests by section. It then marks the
 * last keepLast tests of each section, renumbers the kept records in file order and relinks each
 * student's chain to the new numbers. Nothing is written here: the caller gets the records, the
 * old number of each new record and the problems met.
 */
#include "new_term.h"

#include <map>

#include "platform/cp437.h"
#include "students/response_walk.h"

namespace qeb::class_tool {

namespace {

using students::kNoRecord;

// One saved test: its records in chain order.
struct SavedTest {
  std::string sectionKey;
  std::vector<std::int16_t> records;
};

}  // namespace

NewTerm KeepLastTests(const std::vector<students::StudentRecord>& studentRecords,
                      platform::RecordFile& responses, int keepLast) {
  NewTerm term;
  // A response file that is not open counts as empty: every student then keeps nothing and all
  // chains are reset below.
  const std::int32_t count = responses.IsOpen() ? responses.Size() : 0;
  // owner is -1 for a record no chain has reached yet, otherwise the index of the student that
  // claimed it.
  std::vector<std::int32_t> owner(static_cast<std::size_t>(count), -1);
  std::vector<students::ResponseRecord> old(static_cast<std::size_t>(count));
  std::vector<std::vector<std::int16_t>> kept(studentRecords.size());  // each student's, in chain order

  for (std::size_t s = 0; s < studentRecords.size(); ++s) {
    const students::StudentRecord& student = studentRecords[s];
    // An unnamed student keeps an empty list, so its links become kNoRecord below.
    if (student.Name.empty() || count == 0) continue;
    // A record whose QuestionBase is 0 starts a test; any other continues
    // the latest test of its section.
    std::vector<SavedTest> tests;
    // Maps a section key to the index, in tests, of that section's newest test.
    std::map<std::string, std::size_t> latest;
    const std::string who = platform::Cp437ToUtf8(student.Name);
    const students::ChainEnd end = students::WalkResponseChain(
        responses, student.FirstResponse, [&](std::int16_t recNo, const students::ResponseRecord& record) {
          const auto at = static_cast<std::size_t>(recNo);
          // A record that a second chain reaches is reported and not added again, so it belongs to
          // the first student only.
          if (owner[at] >= 0) {
            term.problems.push_back(who + ": record " + std::to_string(recNo) +
                                    " lies in another student's chain too; it stays with the first");
            return;
          }
          owner[at] = static_cast<std::int32_t>(s);
          old[at] = record;
          const auto found = latest.find(record.SectionKey);
          // A continuation record of a section that has no test yet starts one, so no record is
          // lost. Example: records X base 0, X base 5, Y base 0, X base 10 give test X with the
          // first, second and fourth records and test Y with the third.
          if (record.QuestionBase == 0 || found == latest.end()) {
            latest[record.SectionKey] = tests.size();
            tests.push_back({record.SectionKey, {}});
          }
          tests[latest[record.SectionKey]].records.push_back(recNo);
        });
    if (end != students::ChainEnd::kComplete)
      term.problems.push_back(who +
                              ": the chain of saved tests breaks off; only the tests before the break count");
    // The last keepLast tests of each section, counted from the end.
    std::map<std::string, int> taken;
    std::vector<bool> keep(tests.size(), false);
    // Counts each section from its newest test: with keepLast 2 and tests t0, t1, t2 of one
    // section, t2 and t1 are kept and t0 is dropped; keepLast 0 keeps none.
    for (std::size_t t = tests.size(); t-- > 0;) keep[t] = ++taken[tests[t].sectionKey] <= keepLast;
    for (std::size_t t = 0; t < tests.size(); ++t) {
      if (!keep[t]) continue;
      // Records are appended test after test, so tests of interleaved sections come out one whole
      // test at a time.
      kept[s].insert(kept[s].end(), tests[t].records.begin(), tests[t].records.end());
      ++term.keptTests;
    }
  }

  // New numbers in the order the records lie in the file.
  std::vector<std::int16_t> renumbered(static_cast<std::size_t>(count), kNoRecord);
  std::vector<bool> keptRecord(static_cast<std::size_t>(count), false);
  for (const auto& records : kept)
    for (std::int16_t r : records) keptRecord[static_cast<std::size_t>(r)] = true;
  // New numbers follow file order: kept records 2, 5 and 9 become 0, 1 and 2.
  for (std::int32_t r = 0; r < count; ++r) {
    if (!keptRecord[static_cast<std::size_t>(r)]) continue;
    renumbered[static_cast<std::size_t>(r)] = static_cast<std::int16_t>(term.responses.size());
    term.responses.push_back(old[static_cast<std::size_t>(r)]);
    term.oldRecord.push_back(r);
  }
  // Links in each student's chain order.
  term.students = studentRecords;
  for (std::size_t s = 0; s < studentRecords.size(); ++s) {
    students::StudentRecord& student = term.students[s];
    student.FirstResponse = kNoRecord;
    student.LastResponse = kNoRecord;
    for (std::int16_t r : kept[s]) {
      const std::int16_t now = renumbered[static_cast<std::size_t>(r)];
      // The first kept record becomes FirstResponse; each later one is linked from the record
      // before it.
      if (student.LastResponse == kNoRecord) {
        student.FirstResponse = now;
      } else {
        term.responses[static_cast<std::size_t>(student.LastResponse)].NextRecord = now;
      }
      // Each record is ended here, and the next record's link overwrites the mark, so only the
      // last keeps kNoRecord.
      term.responses[static_cast<std::size_t>(now)].NextRecord = kNoRecord;
      student.LastResponse = now;
    }
  }
  return term;
}

}  // namespace qeb::class_tool

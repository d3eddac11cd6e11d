/*
 * Writes class fixtures from plans of students and their saved tests: the student file, the
 * response file, an optional details file and the student keys. WriteClass splits each test into
 * response records with TestRecords and links each student's records into a chain. It stamps one
 * details entry per record and returns the chains, so tests know the record numbers.
 * SectionFingerprintOf computes a fingerprint of question keys. SetNextRecord rewrites one link in
 * a response file that is already written.
 */
#include "support/class_builder.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/record_file.h"
#include "students/student_record.h"
#include "students/student_state.h"
#include "support/bank_builder.h"

namespace qeb::support {

namespace {

std::string LastFirstFromName(const std::string& name) {
  // Only the first blank splits the name: "ANN LEE" gives "LEE/ANN", "A B C" gives "B C/A", and a
  // name without a blank is kept whole.
  const std::size_t blank = name.find(' ');
  if (blank == std::string::npos) return name;
  return name.substr(blank + 1) + "/" + name.substr(0, blank);
}

// The records of one saved test, linked to each other; the last one ends
// the chain until a later test is linked behind it.
std::vector<students::ResponseRecord> TestRecords(const std::string& name, const SavedTestPlan& test) {
  std::vector<students::ResponseRecord> records;
  const std::size_t perRecord = students::kAnswersPerRecord;
  // The base == 0 test makes even a test with no answers produce one record. A test with perRecord
  // + 4 answers gives bases 0 and perRecord, the second record holding four answers.
  for (std::size_t base = 0; base == 0 || base < test.answers.size(); base += perRecord) {
    students::ResponseRecord record;
    record.Name = name;
    record.SectionKey = test.sectionKey;
    record.QuestionBase = static_cast<std::int16_t>(base);
    // min keeps substr's start in range when answers is empty.
    const std::string codes = test.answers.substr(std::min(base, test.answers.size()), perRecord);
    std::copy(codes.begin(), codes.end(), record.Answers.begin());
    records.push_back(record);
  }
  return records;
}

}  // namespace

WrittenChains WriteClass(const std::string& dir, const std::vector<StudentPlan>& students,
                         const DetailsPlan& details) {
  std::vector<students::ResponseRecord> responses;
  std::string detailsBytes;
  WrittenChains chains(students.size());
  std::size_t rounds = 0;
  for (const StudentPlan& s : students) rounds = std::max(rounds, s.tests.size());
  // Tests are written round by round: every student's first test, then every second one. One
  // student's records are therefore spread through the file and only the links tie them together.
  // E.g. A with two one-record tests and B with one give A 0, B 1, A 2, and record 0 links to 2.
  for (std::size_t round = 0; round < rounds; ++round) {
    for (std::size_t st = 0; st < students.size(); ++st) {
      if (round >= students[st].tests.size()) continue;
      // Without a details function, or when it returns nullopt, the entries stay all zero, that is
      // blank.
      const std::optional<students::TestDetails> stamp = details ? details(st, round) : std::nullopt;
      for (const students::ResponseRecord& record :
           TestRecords(students[st].name, students[st].tests[round])) {
        // Record numbers are 16-bit: a larger class would wrap them.
        if (responses.size() >= static_cast<std::size_t>(students::kMaxRecords))
          throw std::length_error("the class needs more than " + std::to_string(students::kMaxRecords) +
                                  " response records");
        // Record numbers are positions in the response file. Linking the student's previous record
        // to the new one keeps each chain in test order.
        const auto recNo = static_cast<std::int16_t>(responses.size());
        if (!chains[st].empty()) responses[static_cast<std::size_t>(chains[st].back())].NextRecord = recNo;
        chains[st].push_back(recNo);
        responses.push_back(record);
        const students::DetailsBytes entry =
            stamp ? students::PackDetails(*stamp, record) : students::DetailsBytes{};
        // One entry per response record, so entry n belongs to record n.
        detailsBytes.append(entry.begin(), entry.end());
      }
    }
  }

  std::string studentBytes;
  std::vector<std::pair<std::string, std::int16_t>> keys;
  for (std::size_t st = 0; st < students.size(); ++st) {
    students::StudentRecord record;
    record.Name = students[st].name;
    record.LastFirstName = students[st].lastFirstName.value_or(LastFirstFromName(students[st].name));
    if (!chains[st].empty()) {
      // Students without tests keep the record's default response numbers.
      record.FirstResponse = chains[st].front();
      record.LastResponse = chains[st].back();
    }
    const students::StudentBytes bytes = students::PackStudent(record);
    studentBytes.append(bytes.begin(), bytes.end());
    // Each student's key points to its position in the student file.
    keys.emplace_back(students[st].name, static_cast<std::int16_t>(st));
  }
  std::string responseBytes;
  for (const students::ResponseRecord& record : responses) {
    const students::ResponseBytes bytes = students::PackResponse(record);
    responseBytes.append(bytes.begin(), bytes.end());
  }
  WriteHostFile(dir + "/" + students::kStudentFileName, studentBytes);
  WriteHostFile(dir + "/" + students::kResponseFileName, responseBytes);
  // The details file is written whenever a details function is given, even if that function
  // stamped nothing.
  if (details) WriteHostFile(dir + "/" + students::kDetailsFileName, detailsBytes);
  AddKeys(dir, keys);
  return chains;
}

std::uint64_t SectionFingerprintOf(const std::vector<std::string>& keys) {
  common::NodePool pool;
  common::LineList list = nullptr;
  for (const std::string& key : keys) {
    common::LineNode* node = common::NewLineNode(pool);
    node->Text = key;
    common::AppendLine(list, node);
  }
  // The list goes back to the pool once the fingerprint is taken.
  const std::uint64_t value = students::SectionFingerprint(list);
  common::FreeLineList(pool, list);
  return value;
}

void SetNextRecord(const std::string& dir, std::int16_t record, std::int16_t next) {
  platform::FileSystem disk(dir);
  platform::RecordFile file;
  file.Assign(disk, students::kResponseFileName, students::kResponseRecordSize);
  file.Open();
  students::ResponseBytes bytes{};
  file.Seek(record);
  file.Read(bytes.data());
  students::ResponseRecord response = students::UnpackResponse(bytes);
  response.NextRecord = next;
  bytes = students::PackResponse(response);
  // Seeking again puts the write on the record just read, wherever Read leaves the position.
  file.Seek(record);
  file.Write(bytes.data());
  file.Close();
}

}  // namespace qeb::support

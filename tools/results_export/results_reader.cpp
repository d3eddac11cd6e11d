#include "results_reader.h"

#include <map>
#include <sstream>
#include <vector>

#include "itemdb/key_file.h"
#include "platform/cp437.h"
#include "platform/io_error.h"
#include "platform/letter_case.h"
#include "platform/record_file.h"
#include "section_catalogue.h"
#include "students/response_walk.h"
#include "students/student_state.h"

namespace qeb::results_export {

namespace {

using students::kNoRecord;

}  // namespace

std::optional<std::string> SignOnName(std::string_view typed) {
  std::string cp437;
  for (std::size_t pos = 0; pos < typed.size();) {
    const std::optional<char32_t> cp = platform::DecodeUtf8(typed, pos);
    if (!cp) return std::nullopt;
    const std::optional<std::uint8_t> byte = platform::UnicodeToCp437(*cp);
    if (!byte) return std::nullopt;
    cp437.push_back(static_cast<char>(platform::UpperLetter(*byte)));
  }
  std::istringstream words(cp437);
  std::string name;
  for (std::string word; words >> word;) name += (name.empty() ? "" : " ") + word;
  return name;
}

namespace {

// Last and first name from "LEE/ANN"; a record without that field (from
// another program) gets them from the sign-on name "ANN LEE".
void SplitName(const students::StudentRecord& stored, StudentResults& student) {
  const bool fromName = stored.LastFirstName.empty();
  const std::string& text = fromName ? stored.Name : stored.LastFirstName;
  const std::size_t split = text.find(fromName ? ' ' : '/');
  const std::string before = text.substr(0, split);
  const std::string after = split == std::string::npos ? std::string() : text.substr(split + 1);
  student.lastName = platform::Cp437ToUtf8(fromName && !after.empty() ? after : before);
  student.firstName = platform::Cp437ToUtf8(fromName && !after.empty() ? before : after);
}

class ResultsReader {
 public:
  explicit ResultsReader(course::DataDir& data) : data_(data) {
    const SectionCatalogue catalogue = ReadSectionCatalogue(data.db);
    for (const CatalogueSection& s : catalogue.sections) {
      // A key offered twice keeps its first place.
      if (!sectionIndex_.emplace(s.key, results_.sections.size()).second) continue;
      results_.sections.push_back({platform::Cp437ToUtf8(s.key), s.key, platform::Cp437ToUtf8(s.testTitle),
                                   platform::Cp437ToUtf8(s.sectionTitle), true});
    }
    studentCount_ = OpenRecords(studentFile_, students::kStudentFileName, students::kStudentRecordSize);
    responseCount_ = OpenRecords(responseFile_, students::kResponseFileName, students::kResponseRecordSize);
    results_.fill = course::ReadFill(data.fs);
    details_.Read(data.fs);
    results_.versions.Read(data.fs);
    if (!details_.Problem().empty())
      results_.notes.push_back(details_.Problem() + "; when and by whom the tests were taken is unknown");
  }

  ClassResults ReadAll() {
    for (std::int32_t record = 0; record < studentCount_; ++record) ReadStudent(record);
    return std::move(results_);
  }

  std::optional<ClassResults> ReadOne(std::string_view typedName) {
    const std::optional<std::string> name = SignOnName(typedName);
    if (!name || name->empty() || name->size() > static_cast<std::size_t>(itemdb::kMaxKeyLength))
      return std::nullopt;
    const itemdb::KeySearchResult found = data_.db.keyFile.KeySearch(itemdb::KeySearchMode::kFind, *name);
    if (found.outcome != itemdb::KeySearchOutcome::kFound) return std::nullopt;
    const std::int16_t record = found.record;
    // Student keys share the key file with the items: the key is the
    // student's only when its record in the student file carries the name.
    if (record < 0 || record >= studentCount_ || StudentAt(record).Name != *name) return std::nullopt;
    ReadStudent(record);
    return std::move(results_);
  }

 private:
  // Opens a file of the data directory for reading; a file that is not
  // there has no records.
  std::int32_t OpenRecords(platform::RecordFile& file, const char* name, std::size_t recordSize) {
    file.Assign(data_.fs, name, recordSize);
    const int error = file.TryOpenReadOnly();
    if (error == platform::kFileNotFound) return 0;
    if (error != platform::kIoOk) platform::RaiseIoError(error, name, "opening");
    return file.Size();
  }

  students::StudentRecord StudentAt(std::int32_t record) {
    students::StudentBytes bytes{};
    studentFile_.Seek(record);
    studentFile_.Read(bytes.data());
    return students::UnpackStudent(bytes);
  }

  // The index of the section a record's key names; a key the disk no
  // longer has gets a section without titles.
  std::size_t SectionOf(const std::string& key) {
    const auto [it, added] = sectionIndex_.emplace(key, results_.sections.size());
    if (added) results_.sections.push_back({platform::Cp437ToUtf8(key), key, "", "", false});
    return it->second;
  }

  void ReadStudent(std::int32_t record) {
    const students::StudentRecord stored = StudentAt(record);
    if (stored.Name.empty()) {
      results_.problems.push_back("student record " + std::to_string(record) + " has no name; it is skipped");
      return;
    }
    StudentResults student;
    student.name = platform::Cp437ToUtf8(stored.Name);
    SplitName(stored, student);
    if (responseFile_.IsOpen()) ReadChain(stored.FirstResponse, student);
    results_.students.push_back(std::move(student));
  }

  // Why a walk stopped at link: the words for a damaged chain.
  std::string WhyBad(students::ChainEnd end, std::int16_t link) const {
    switch (end) {
      case students::ChainEnd::kPastTheFile:
        return "record " + std::to_string(link) + ", past the end of " + students::kResponseFileName + " (" +
               std::to_string(responseCount_) + " records)";
      case students::ChainEnd::kLoop: return "record " + std::to_string(link) + " again, a loop";
      default: return "record " + std::to_string(link) + ", which is no record";
    }
  }

  // A record whose QuestionBase is 0 starts a test; any other continues the
  // latest test of its section, so that another section's test in between
  // splits nothing.
  void ReadChain(std::int16_t first, StudentResults& student) {
    std::map<std::size_t, std::size_t> latestTest;  // section -> index into student.tests
    std::map<std::size_t, int> attempts;            // section -> tests so far
    std::int16_t lastRead = kNoRecord;
    std::int16_t next = first;
    const students::ChainEnd end = students::WalkResponseChain(
        responseFile_, first, [&](std::int16_t recNo, const students::ResponseRecord& response) {
          const std::size_t section = SectionOf(response.SectionKey);
          const auto latest = latestTest.find(section);
          if (response.QuestionBase == 0 || latest == latestTest.end()) {
            latestTest[section] = student.tests.size();
            TestResult test;
            test.section = section;
            test.attempt = ++attempts[section];
            test.firstRecord = recNo;
            student.tests.push_back(std::move(test));
          }
          TestResult& test = student.tests[latestTest[section]];
          AddAnswers(test.count, response);
          AddCodes(test, response);
          // Every record of a test carries the test's details; the first
          // one whose entry is sound gives them.
          if (!test.details) test.details = details_.For(recNo, response);
          lastRead = recNo;
          next = response.NextRecord;
        });
    for (const auto& [section, index] : latestTest) student.tests[index].lastAttempt = true;
    if (end == students::ChainEnd::kComplete) return;
    const std::string from =
        lastRead == kNoRecord ? "the student record" : "record " + std::to_string(lastRead);
    results_.problems.push_back(student.name + ": damaged response chain: " + from + " links to " +
                                WhyBad(end, next) + "; the tests before it are kept");
  }

  // A record's codes at the positions its QuestionBase gives them; a
  // record with a base no test can have adds none.
  static void AddCodes(TestResult& test, const students::ResponseRecord& response) {
    if (response.QuestionBase < 0) return;
    const auto base = static_cast<std::size_t>(response.QuestionBase);
    if (test.codes.size() < base + response.Answers.size())
      test.codes.resize(base + response.Answers.size(), static_cast<char>(students::kNotAnswered));
    std::copy(response.Answers.begin(), response.Answers.end(),
              test.codes.begin() + static_cast<std::ptrdiff_t>(base));
  }

  course::DataDir& data_;
  ClassResults results_;
  std::map<std::string, std::size_t> sectionIndex_;  // key as on disk -> index into results_.sections
  platform::RecordFile studentFile_;
  platform::RecordFile responseFile_;
  std::int32_t studentCount_ = 0;
  std::int32_t responseCount_ = 0;
  students::DetailsFile details_;
};

}  // namespace

ClassResults ReadClassResults(course::DataDir& data) {
  return ResultsReader(data).ReadAll();
}

std::optional<ClassResults> ReadStudentResults(course::DataDir& data, std::string_view name) {
  return ResultsReader(data).ReadOne(name);
}

}  // namespace qeb::results_export

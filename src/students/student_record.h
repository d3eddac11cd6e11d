// The records of the student file and the response file, exactly as they
// lie on disk, and the in-memory chain in which a test's answers collect.
// On disk every integer is 16-bit little-endian and every text field is a
// length byte followed by its full capacity, zeros behind the length, so
// that other programs can read and write the files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qeb::students {

inline constexpr std::size_t kStudentRecordSize = 58;
inline constexpr std::size_t kResponseRecordSize = 98;
inline constexpr std::size_t kNameCapacity = 13;
inline constexpr std::size_t kLastFirstNameCapacity = 25;
inline constexpr std::size_t kReservedCapacity = 13;
inline constexpr std::size_t kSectionKeyCapacity = 13;
inline constexpr int kAnswersPerRecord = 66;
// Record numbers are signed 16-bit, so a file holds records 0 to 32766.
inline constexpr std::int32_t kMaxRecords = 32767;
inline constexpr std::int16_t kNoRecord = -1;

inline constexpr std::uint8_t kNotAnswered = ' ';
inline constexpr std::uint8_t kSkipped = 'S';
inline constexpr std::uint8_t kUncovered = 'U';  // GetAnswer's code for a question no record covers

struct StudentRecord {
  std::string Name;           // the StudentName, capacity 13
  std::string LastFirstName;  // "LEE/ANN", capitalised, capacity 25
  std::string Reserved;       // always empty, capacity 13
  std::int16_t FirstResponse = kNoRecord;
  std::int16_t LastResponse = kNoRecord;
};

struct ResponseRecord {
  ResponseRecord() { Answers.fill(kNotAnswered); }
  std::string Name;        // capacity 13
  std::string SectionKey;  // capacity 13
  std::int16_t NextRecord = kNoRecord;
  std::int16_t QuestionBase = 0;
  // Answers[i] holds the code of question QuestionBase + i + 1.
  std::array<std::uint8_t, kAnswersPerRecord> Answers;
};

using StudentBytes = std::array<std::uint8_t, kStudentRecordSize>;
using ResponseBytes = std::array<std::uint8_t, kResponseRecordSize>;

// Texts longer than their field's capacity are cut; a stored length above
// the capacity (a foreign or damaged file) is read as the capacity.
StudentBytes PackStudent(const StudentRecord& record);
StudentRecord UnpackStudent(const StudentBytes& bytes);
ResponseBytes PackResponse(const ResponseRecord& record);
ResponseRecord UnpackResponse(const ResponseBytes& bytes);

// One record of a test in progress; RecNo is set when the chain is saved.
struct ResponseNode {
  std::int16_t RecNo = kNoRecord;
  ResponseNode* Next = nullptr;
  ResponseRecord Record;
};

using ResponseChain = ResponseNode*;

// Free response nodes, and the storage of every node ever made: the run
// owns them, nodes only travel between chains and the free list.
struct ResponseNodePool {
  ResponseNode* Free = nullptr;
  std::vector<std::unique_ptr<ResponseNode>> Storage;
  std::size_t Allocated() const { return Storage.size(); }
};

// A fresh node (blank answers, no links), from the free list first.
ResponseNode* NewResponseNode(ResponseNodePool& pool);
// Gives every node of chain back to the pool; chain becomes empty.
void FreeResponseChain(ResponseNodePool& pool, ResponseChain& chain);

}  // namespace qeb::students

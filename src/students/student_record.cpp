/*
 * Converts student and response records to and from their fixed on-disk byte layouts, and recycles
 * the response nodes in which a test's answers collect. The pack functions start from zeroed
 * bytes, so padding behind short texts stays zero, and the unpack functions read the same offsets
 * back. Nodes come from the pool's free list or from new storage, and FreeResponseChain returns a
 * whole chain to that list.
 */
#include "students/student_record.h"

#include <algorithm>
#include <span>

#include "platform/little_endian.h"
#include "students/record_text.h"

namespace qeb::students {

namespace {

// Field offsets of the student record.
constexpr std::size_t kStudentName = 0;
// Each text field takes one length byte plus its capacity. The name starts at 0 and ends at 13, so
// this field starts at 14. Then 14 + 26 gives 40, and 40 + 14 gives 54.
constexpr std::size_t kStudentLastFirst = 14;
constexpr std::size_t kStudentReserved = 40;
constexpr std::size_t kStudentFirstResponse = 54;
constexpr std::size_t kStudentLastResponse = 56;

// Field offsets of the response record.
constexpr std::size_t kResponseName = 0;
constexpr std::size_t kResponseSectionKey = 14;
constexpr std::size_t kResponseNext = 28;
constexpr std::size_t kResponseBase = 30;
// The answers fill bytes 32 to 97, one code per question, and 32 + 66 = 98, the record size.
constexpr std::size_t kResponseAnswers = 32;

void PutInt(std::span<std::uint8_t> bytes, std::size_t offset, std::int16_t value) {
  platform::WriteInt16(&bytes[offset], value);
}

std::int16_t GetInt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return platform::ReadInt16(&bytes[offset]);
}

}  // namespace

StudentBytes PackStudent(const StudentRecord& record) {
  StudentBytes bytes{};
  PutText(bytes, kStudentName, kNameCapacity, record.Name);
  PutText(bytes, kStudentLastFirst, kLastFirstNameCapacity, record.LastFirstName);
  PutText(bytes, kStudentReserved, kReservedCapacity, record.Reserved);
  PutInt(bytes, kStudentFirstResponse, record.FirstResponse);
  PutInt(bytes, kStudentLastResponse, record.LastResponse);
  return bytes;
}

StudentRecord UnpackStudent(const StudentBytes& bytes) {
  StudentRecord record;
  record.Name = GetText(bytes, kStudentName, kNameCapacity);
  record.LastFirstName = GetText(bytes, kStudentLastFirst, kLastFirstNameCapacity);
  record.Reserved = GetText(bytes, kStudentReserved, kReservedCapacity);
  record.FirstResponse = GetInt(bytes, kStudentFirstResponse);
  record.LastResponse = GetInt(bytes, kStudentLastResponse);
  return record;
}

ResponseBytes PackResponse(const ResponseRecord& record) {
  ResponseBytes bytes{};
  PutText(bytes, kResponseName, kNameCapacity, record.Name);
  PutText(bytes, kResponseSectionKey, kSectionKeyCapacity, record.SectionKey);
  PutInt(bytes, kResponseNext, record.NextRecord);
  PutInt(bytes, kResponseBase, record.QuestionBase);
  std::copy(record.Answers.begin(), record.Answers.end(), bytes.begin() + kResponseAnswers);
  return bytes;
}

ResponseRecord UnpackResponse(const ResponseBytes& bytes) {
  ResponseRecord record;
  record.Name = GetText(bytes, kResponseName, kNameCapacity);
  record.SectionKey = GetText(bytes, kResponseSectionKey, kSectionKeyCapacity);
  record.NextRecord = GetInt(bytes, kResponseNext);
  record.QuestionBase = GetInt(bytes, kResponseBase);
  std::copy_n(bytes.begin() + kResponseAnswers, kAnswersPerRecord, record.Answers.begin());
  return record;
}

// A reused node still holds its old links and answers, so every node is reset to blank before it
// is returned.
ResponseNode* NewResponseNode(ResponseNodePool& pool) {
  ResponseNode* node = pool.Free;
  if (node != nullptr) {
    pool.Free = node->Next;
  } else {
    // Nodes live behind unique_ptr, so growing Storage moves only the pointers and nodes already
    // linked into chains stay where they are.
    pool.Storage.push_back(std::make_unique<ResponseNode>());
    node = pool.Storage.back().get();
  }
  *node = ResponseNode{};
  return node;
}

void FreeResponseChain(ResponseNodePool& pool, ResponseChain& chain) {
  while (chain != nullptr) {
    ResponseNode* next = chain->Next;
    // Each node is pushed onto the front of the free list, so a chain A, B, C leaves C at the
    // list's head.
    chain->Next = pool.Free;
    pool.Free = chain;
    chain = next;
  }
}

}  // namespace qeb::students

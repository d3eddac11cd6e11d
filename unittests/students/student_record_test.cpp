/*
 * Checks the fixed byte layouts of the student and response records, and the pool that recycles
 * response nodes. Each packing test builds the expected bytes by hand with Field and compares them
 * with PackStudent or PackResponse. The reading tests feed hand-made bytes to UnpackStudent. The
 * node test frees a two-node chain and then draws nodes again to see that the pool reuses them
 * blank.
 */
#include "students/student_record.h"

#include <gtest/gtest.h>

#include <string>

namespace qeb::students {
namespace {

// A text field as other programs expect it: length byte, text, zeros.
std::string Field(const std::string& text, std::size_t capacity) {
  // The length byte takes text.size() unchecked, so callers pass texts no longer than capacity;
  // e.g. "ANN LEE" with capacity 13 gives 7, the seven letters and six zeros: 14 bytes.
  std::string bytes(1, static_cast<char>(text.size()));
  bytes += text;
  bytes.resize(capacity + 1, '\0');
  return bytes;
}

template <std::size_t N>
std::string AsString(const std::array<std::uint8_t, N>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(StudentRecord, PacksTextFieldsWithZerosBehindAndIntegersLittleEndian) {
  StudentRecord record;
  record.Name = "ANN LEE";
  record.LastFirstName = "Lee/Ann";
  record.FirstResponse = 5;
  record.LastResponse = 300;
  // The 14 + 26 + 14 text bytes put FirstResponse at offset 54. 300 is 0x012C, stored low byte
  // first as 2C 01, for 58 bytes in all.
  const std::string expected =
      Field("ANN LEE", 13) + Field("Lee/Ann", 25) + Field("", 13) + std::string("\x05\x00\x2C\x01", 4);
  EXPECT_EQ(AsString(PackStudent(record)), expected);
  EXPECT_EQ(expected.size(), kStudentRecordSize);
}

TEST(StudentRecord, NoneIsMinusOneOnDisk) {
  // A default record packs both response numbers as 0xFFFF, the two's-complement form of -1, in
  // the four bytes from offset 54.
  const StudentBytes bytes = PackStudent(StudentRecord{});
  EXPECT_EQ(AsString(bytes).substr(54), std::string("\xFF\xFF\xFF\xFF", 4));
}

TEST(StudentRecord, CutsLongTextsAtTheirCapacity) {
  StudentRecord record;
  record.Name = "ABCDEFGHIJKLMNOP";
  record.LastFirstName = std::string(30, 'x');
  // Packing cuts Name to 13 and LastFirstName to 25 characters, and the round trip shows the cut
  // texts.
  const StudentRecord back = UnpackStudent(PackStudent(record));
  EXPECT_EQ(back.Name, "ABCDEFGHIJKLM");
  EXPECT_EQ(back.LastFirstName, std::string(25, 'x'));
}

TEST(StudentRecord, ReadsAForeignRecordSafely) {
  // Garbage behind the length is ignored; a length above the capacity is
  // read as the capacity rather than past the field.
  StudentBytes bytes{};
  bytes.fill('#');
  bytes[0] = 3;
  // Offset 14 is the length byte of LastFirstName and 40 that of Reserved. Bytes 54 to 57 hold the
  // two response numbers low byte first: 0x1234 and 0x7FFE, which is 32766.
  bytes[14] = 200;
  bytes[40] = 0;
  bytes[54] = 0x34;
  bytes[55] = 0x12;
  bytes[56] = 0xFE;
  bytes[57] = 0x7F;
  const StudentRecord record = UnpackStudent(bytes);
  EXPECT_EQ(record.Name, "###");
  EXPECT_EQ(record.LastFirstName, std::string(25, '#'));
  EXPECT_EQ(record.Reserved, "");
  EXPECT_EQ(record.FirstResponse, 0x1234);
  EXPECT_EQ(record.LastResponse, 32766);
}

TEST(ResponseRecord, PacksItsFieldsAtTheirOffsets) {
  ResponseRecord record;
  record.Name = "ANN LEE";
  record.SectionKey = "S1";
  record.NextRecord = -1;
  record.QuestionBase = 66;
  record.Answers[0] = '1';
  record.Answers[65] = 'S';
  std::string answers(66, ' ');
  answers[0] = '1';
  answers[65] = 'S';
  // Name and SectionKey take 14 bytes each. Then come NextRecord -1 as FF FF, QuestionBase 66 as
  // 42 00, and the 66 answer bytes, blank where unset: 98 bytes in all.
  const std::string expected =
      Field("ANN LEE", 13) + Field("S1", 13) + std::string("\xFF\xFF\x42\x00", 4) + answers;
  EXPECT_EQ(AsString(PackResponse(record)), expected);
  EXPECT_EQ(expected.size(), kResponseRecordSize);

  const ResponseRecord back = UnpackResponse(PackResponse(record));
  EXPECT_EQ(back.Name, "ANN LEE");
  EXPECT_EQ(back.SectionKey, "S1");
  EXPECT_EQ(back.NextRecord, -1);
  EXPECT_EQ(back.QuestionBase, 66);
  EXPECT_EQ(back.Answers, record.Answers);
}

TEST(ResponseNodePool, RecyclesNodesAndHandsThemOutBlank) {
  ResponseNodePool pool;
  ResponseChain chain = NewResponseNode(pool);
  chain->Next = NewResponseNode(pool);
  chain->RecNo = 4;
  chain->Record.Answers[3] = 'A';
  chain->Next->Record.QuestionBase = 66;
  // Freeing also clears the caller's pointer, as the next check shows.
  FreeResponseChain(pool, chain);
  EXPECT_EQ(chain, nullptr);

  ResponseNode* a = NewResponseNode(pool);
  ResponseNode* b = NewResponseNode(pool);
  // Only two nodes exist because both draws reuse the freed nodes; the third draw below needs a
  // fresh one.
  EXPECT_EQ(pool.Allocated(), 2u);
  // Reused nodes must not keep RecNo, links, QuestionBase or answers from their former chain.
  for (const ResponseNode* node : {a, b}) {
    EXPECT_EQ(node->RecNo, kNoRecord);
    EXPECT_EQ(node->Next, nullptr);
    EXPECT_EQ(node->Record.QuestionBase, 0);
    EXPECT_EQ(node->Record.Answers, ResponseRecord{}.Answers);
  }
  NewResponseNode(pool);
  EXPECT_EQ(pool.Allocated(), 3u);
}

}  // namespace
}  // namespace qeb::students

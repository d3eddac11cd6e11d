/*
 * Tests the details entry kept alongside each response record: its byte layout, when its details
 * count as belonging to a record, how long accounts are cut, the section fingerprint, and reading
 * the whole details file. PackDetails output is checked against hand-written hex. DetailsFor is
 * given entries with one flipped byte, or is read against a changed record. DetailsFile is read
 * three times from one scratch directory: with no file, with a blank entry, a written one and a
 * torn tail, and with every read failing.
 */
#include "students/test_details.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "support/class_builder.h"
#include "support/scratch_dir.h"

namespace qeb::students {
namespace {

ResponseRecord Record(const std::string& name, const std::string& answers) {
  ResponseRecord record;
  record.Name = name;
  record.SectionKey = "georivers";
  // Copies only as many answer codes as given; the rest keep the record's default.
  std::copy(answers.begin(), answers.end(), record.Answers.begin());
  return record;
}

std::string Hex(const DetailsBytes& bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    char two[3];
    // Two lowercase hex digits per byte in file order, so multi-byte fields show their low byte
    // first.
    std::snprintf(two, sizeof two, "%02x", b);
    text += two;
  }
  return text;
}

// The fingerprint's distinct bytes make its byte order visible in the expected hex.
const TestDetails kDetails{1'780'000'000, 1'780'000'754, 0x0123456789ABCDEFull, "pupil7"};

// The entry's bytes, field by field: other programs and older copies of
// the tools read exactly these.
TEST(TestDetails, AnEntryLiesOnTheDiskAsDocumented) {
  const ResponseRecord record = Record("ANN LEE", "1A3");
  const std::string hex = Hex(PackDetails(kDetails, record));
  // Hex offsets are twice the byte offsets. The marker is at byte 0, the two times and the
  // fingerprint at 4, 12 and 20, the account length at 32, and 27 account bytes follow from 33;
  // bytes 28 to 31 are not pinned here.
  EXPECT_EQ(hex.substr(0, 8), "44455431");            // "DET1"
  EXPECT_EQ(hex.substr(8, 16), "00a5186a00000000");   // started
  EXPECT_EQ(hex.substr(24, 16), "f2a7186a00000000");  // saved
  EXPECT_EQ(hex.substr(40, 16), "efcdab8967452301");  // fingerprint
  EXPECT_EQ(hex.substr(64, 2), "06");                 // account length
  EXPECT_EQ(hex.substr(66, 54), "707570696c37" + std::string(42, '0'));
  const DetailsEntry entry = UnpackDetails(PackDetails(kDetails, record));
  EXPECT_EQ(entry.state, EntryState::kWritten);
  EXPECT_EQ(entry.details, kDetails);
  EXPECT_EQ(entry.recordCheck, RecordCheck(record));
}

// Whatever is wrong with an entry, its details are unknown; only the link
// to the next test, which a later save changes, leaves them standing.
TEST(TestDetails, OnlyAWholeEntryOfItsOwnRecordIsKnown) {
  const ResponseRecord record = Record("ANN LEE", "1A3");
  struct Case {
    const char* name;
    std::size_t byte;  // flipped in the entry; 64: none
    ResponseRecord readAs;
    bool known;
  };
  ResponseRecord linked = record;
  linked.NextRecord = 17;
  ResponseRecord otherAnswers = record;
  otherAnswers.Answers[2] = 'C';
  ResponseRecord otherStudent = record;
  otherStudent.Name = "BOB ROY";
  // Byte 64 lies past the 64-byte entry, so those cases flip nothing and vary only the record the
  // entry is read with. Every other case flips bit 0x40 of one byte inside the named field.
  const std::vector<Case> cases = {
      {"whole", 64, record, true},
      {"linked to a later test", 64, linked, true},
      {"another record's answers", 64, otherAnswers, false},
      {"another student's record", 64, otherStudent, false},
      {"marker", 0, record, false},
      {"started", 5, record, false},
      {"fingerprint", 27, record, false},
      {"record check", 29, record, false},
      {"account", 34, record, false},
      {"entry check", 63, record, false},
  };
  for (const Case& c : cases) {
    DetailsBytes bytes = PackDetails(kDetails, record);
    if (c.byte < bytes.size()) bytes[c.byte] ^= 0x40;
    const std::optional<TestDetails> found = DetailsFor(bytes, c.readAs);
    EXPECT_EQ(found.has_value(), c.known) << c.name;
    if (found) {
      EXPECT_EQ(*found, kDetails) << c.name;
    }
  }
  // An all-zero entry reads as blank, and so gives no details.
  EXPECT_EQ(UnpackDetails(DetailsBytes{}).state, EntryState::kBlank);
  EXPECT_EQ(DetailsFor(DetailsBytes{}, record), std::nullopt);
  // Keeping the first 40 bytes and zeroing the rest makes the entry damaged rather than blank.
  DetailsBytes torn = PackDetails(kDetails, record);
  std::fill(torn.begin() + 40, torn.end(), 0);
  EXPECT_EQ(UnpackDetails(torn).state, EntryState::kDamaged);
}

TEST(TestDetails, ALongAccountIsCut) {
  TestDetails details = kDetails;
  details.Account = std::string(40, 'x');
  const DetailsEntry entry = UnpackDetails(PackDetails(details, Record("ANN LEE", "1")));
  // Packing cuts the account to kAccountCapacity characters.
  EXPECT_EQ(entry.details.Account, std::string(kAccountCapacity, 'x'));
}

std::uint64_t Fingerprint(const std::vector<std::string>& keys) {
  // Uses the same helper as the class fixtures, which builds a line list of the keys.
  return support::SectionFingerprintOf(keys);
}

// The fingerprint follows what the answers are stored by: the keys and
// their positions.
TEST(TestDetails, TheFingerprintChangesWithTheQuestionList) {
  const std::uint64_t base = Fingerprint({"q1", "q2", "q3"});
  EXPECT_EQ(Fingerprint({"q1", "q2", "q3"}), base);
  for (const std::vector<std::string>& changed :
       std::vector<std::vector<std::string>>{{"q1", "q3", "q2"},
                                             {"q1", "q2", "q4"},
                                             {"q1", "q2"},
                                             {"q1", "q2", "q3", "q4"},
                                             {"q0", "q1", "q2", "q3"}})
    EXPECT_NE(Fingerprint(changed), base) << changed.size();
  // Keys that join into the same text must still differ, as must an empty list and a list holding
  // one empty key.
  EXPECT_NE(Fingerprint({"q1q2", "q3"}), Fingerprint({"q1", "q2q3"}));
  EXPECT_NE(Fingerprint({}), Fingerprint({""}));
}

TEST(DetailsFile, AMissingOrUnreadableFileHasNoEntries) {
  support::ScratchDir dir;
  platform::FileSystem fs(dir.path());
  DetailsFile file;
  // With no details file, Read reports no problem and no entries.
  file.Read(fs);
  EXPECT_EQ(file.Entries(), 0);
  EXPECT_EQ(file.Problem(), "");

  const ResponseRecord record = Record("ANN LEE", "12");
  const DetailsBytes entry = PackDetails(kDetails, record);
  // The file holds a blank entry, a written one, then four bytes too few for a third entry.
  dir.WriteFile(kDetailsFileName, std::string(64, '\0') + std::string(entry.begin(), entry.end()) + "torn");
  file.Read(fs);
  EXPECT_EQ(file.Entries(), 2);
  EXPECT_EQ(file.TrailingBytes(), 4u);
  // Entry 0 is blank. Indices outside 0 to Entries() - 1 give no details rather than failing.
  EXPECT_EQ(file.For(0, record), std::nullopt);
  EXPECT_EQ(file.For(1, record), kDetails);
  EXPECT_EQ(file.For(2, record), std::nullopt);
  EXPECT_EQ(file.For(-1, record), std::nullopt);

  // Every read fails with kDiskReadError, while other operations pass.
  fs.SetFaultHook([](const platform::FileOp& op) {
    return op.kind == platform::FileOpKind::kRead ? platform::kDiskReadError : 0;
  });
  file.Read(fs);
  // A failed read keeps no entries from the earlier read, and Problem names the file.
  EXPECT_EQ(file.Entries(), 0);
  EXPECT_NE(file.Problem().find(kDetailsFileName), std::string::npos) << file.Problem();
}

}  // namespace
}  // namespace qeb::students

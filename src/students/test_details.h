// The details file "QEB~DET.DAT": when each saved test was started and
// saved, on which version of its section, and under which login account.
// It lies beside the response file, one 64-byte entry per response record
// (entry n belongs to record n), and leaves the response file's format as
// it was: a directory without it, or with it shorter than the response
// file, simply has tests whose details are unknown.
//
// An entry (integers little-endian):
//   0   4  marker "DET1"; an entry of zeros is blank (details unknown)
//   4   8  started: when the test's questions were loaded, seconds since
//          1970-01-01 00:00 UTC
//  12   8  saved: when the test was saved, the same way
//  20   8  the fingerprint of the section's version the test was taken on
//          (VersionFingerprint, whose version the versions file keeps, see
//          question_versions.h); tests saved before versions were kept
//          hold the section's fingerprint (SectionFingerprint) here
//  28   4  record check: FNV-1a of the response record packed with
//          NextRecord -1, so that linking a later test behind the record
//          does not change it, and an entry left from another record does
//          not match
//  32   1  the account's length, at most 27
//  33  27  the login account that saved the test, zeros behind its length
//  60   4  entry check: FNV-1a of bytes 0 to 59
// Every record of a test gets an entry with the test's details. An entry
// that fails either check, a blank one, and one past the file's end are
// unknown; none of them is an error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/line_list.h"
#include "platform/file_system.h"
#include "students/student_record.h"

namespace qeb::students {

inline constexpr const char* kDetailsFileName = "QEB~DET.DAT";
inline constexpr std::size_t kDetailsEntrySize = 64;
inline constexpr std::size_t kAccountCapacity = 27;

struct TestDetails {
  std::int64_t Started = 0;  // seconds since 1970-01-01 00:00 UTC
  std::int64_t Saved = 0;
  std::uint64_t Fingerprint = 0;
  std::string Account;  // capacity 27; a longer one is cut
  bool operator==(const TestDetails&) const = default;
};

using DetailsBytes = std::array<std::uint8_t, kDetailsEntrySize>;

// What an entry holds, before it is matched with its response record.
enum class EntryState {
  kBlank,    // zeros: written as padding, details unknown
  kDamaged,  // a wrong marker or entry check: torn or overwritten
  kWritten,  // whole; it belongs to its record when the record check matches
};

struct DetailsEntry {
  EntryState state = EntryState::kBlank;
  TestDetails details;
  std::uint32_t recordCheck = 0;
};

// The record check of a response record (see above).
std::uint32_t RecordCheck(const ResponseRecord& record);

// The entry of record with details.
DetailsBytes PackDetails(const TestDetails& details, const ResponseRecord& record);
DetailsEntry UnpackDetails(const DetailsBytes& bytes);
// The details an entry holds for record; none when they are unknown.
std::optional<TestDetails> DetailsFor(const DetailsBytes& bytes, const ResponseRecord& record);

// The fingerprint of a section's question list: FNV-1a over the question
// keys in the section's order, each behind its length. questions is the
// first question line of the section's item (the line after its three
// header lines); a list changed in any key, order or number gives another
// fingerprint, while titles and the questions' own texts do not count.
std::uint64_t SectionFingerprint(const common::LineNode* questions);

// The whole details file as read by the tools, which look up the entry of
// every record they read.
class DetailsFile {
 public:
  // Reads the details file of fs's current directory. A missing file, or
  // one that cannot be read, has no entries: every test's details are
  // unknown, and the reason is kept for whoever reports it.
  void Read(platform::FileSystem& fs);

  std::int32_t Entries() const { return static_cast<std::int32_t>(bytes_.size() / kDetailsEntrySize); }
  // Bytes behind the last whole entry (a torn end).
  std::size_t TrailingBytes() const { return bytes_.size() % kDetailsEntrySize; }
  // The problem met when the file is there but could not be read; empty otherwise.
  const std::string& Problem() const { return problem_; }

  DetailsBytes At(std::int32_t entry) const;
  // The details of response record recNo, read as record; none when unknown.
  std::optional<TestDetails> For(std::int32_t recNo, const ResponseRecord& record) const;

 private:
  std::vector<std::uint8_t> bytes_;
  std::string problem_;
};

}  // namespace qeb::students

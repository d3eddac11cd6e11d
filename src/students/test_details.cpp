/*
 * Encodes and checks the 64-byte entries that hold each saved test's times, version fingerprint
 * and account, and loads the whole details file for lookups. PackDetails fills the fields and
 * seals them with an entry check. UnpackDetails sorts an entry into blank, damaged or written.
 * DetailsFor then ties a written entry to its response record through the record check.
 * DetailsFile::Read loads the file once, and At and For pick entries from it by record number.
 */
#include "students/test_details.h"

#include <algorithm>

#include "platform/checksum.h"
#include "platform/io_error.h"
#include "platform/little_endian.h"
#include "students/record_text.h"

namespace qeb::students {

namespace {

constexpr std::array<std::uint8_t, 4> kMarker = {'D', 'E', 'T', '1'};
constexpr std::size_t kStarted = 4;
constexpr std::size_t kSaved = 12;
constexpr std::size_t kFingerprint = 20;
constexpr std::size_t kRecordCheck = 28;
constexpr std::size_t kAccount = 32;
constexpr std::size_t kEntryCheck = 60;

std::uint32_t EntryCheck(const DetailsBytes& bytes) {
  return platform::Fnv1a32(bytes.data(), kEntryCheck);
}

}  // namespace

std::uint32_t RecordCheck(const ResponseRecord& record) {
  ResponseRecord unlinked = record;
  // A later test links behind a chain's last record by changing NextRecord. Resetting it here
  // keeps the check the same before and after that link.
  unlinked.NextRecord = kNoRecord;
  const ResponseBytes bytes = PackResponse(unlinked);
  return platform::Fnv1a32(bytes.data(), bytes.size());
}

DetailsBytes PackDetails(const TestDetails& details, const ResponseRecord& record) {
  DetailsBytes bytes{};
  std::copy(kMarker.begin(), kMarker.end(), bytes.begin());
  platform::WriteUnsigned(&bytes[kStarted], static_cast<std::uint64_t>(details.Started), 8);
  platform::WriteUnsigned(&bytes[kSaved], static_cast<std::uint64_t>(details.Saved), 8);
  platform::WriteUnsigned(&bytes[kFingerprint], details.Fingerprint, 8);
  platform::WriteUnsigned(&bytes[kRecordCheck], RecordCheck(record), 4);
  PutText(bytes, kAccount, kAccountCapacity, details.Account);
  // This is written last, so the check covers the marker, times, fingerprint, record check and
  // account that are already in place.
  platform::WriteUnsigned(&bytes[kEntryCheck], EntryCheck(bytes), 4);
  return bytes;
}

DetailsEntry UnpackDetails(const DetailsBytes& bytes) {
  DetailsEntry entry;
  if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) return entry;
  entry.state = EntryState::kDamaged;
  if (!std::equal(kMarker.begin(), kMarker.end(), bytes.begin())) return entry;
  if (platform::ReadUnsigned(&bytes[kEntryCheck], 4) != EntryCheck(bytes)) return entry;
  // PackDetails never stores a length above 27 because it cuts longer accounts, so such an entry
  // counts as damaged.
  if (bytes[kAccount] > kAccountCapacity) return entry;
  entry.state = EntryState::kWritten;
  entry.details.Started = static_cast<std::int64_t>(platform::ReadUnsigned(&bytes[kStarted], 8));
  entry.details.Saved = static_cast<std::int64_t>(platform::ReadUnsigned(&bytes[kSaved], 8));
  entry.details.Fingerprint = platform::ReadUnsigned(&bytes[kFingerprint], 8);
  entry.recordCheck = static_cast<std::uint32_t>(platform::ReadUnsigned(&bytes[kRecordCheck], 4));
  entry.details.Account = GetText(bytes, kAccount, kAccountCapacity);
  return entry;
}

std::optional<TestDetails> DetailsFor(const DetailsBytes& bytes, const ResponseRecord& record) {
  const DetailsEntry entry = UnpackDetails(bytes);
  if (entry.state != EntryState::kWritten || entry.recordCheck != RecordCheck(record)) return std::nullopt;
  return entry.details;
}

std::uint64_t SectionFingerprint(const common::LineNode* questions) {
  platform::Fnv1a64 hash;
  for (const common::LineNode* node = questions; node != nullptr; node = node->Next) {
    // The length byte keeps the keys apart: "AB","C" hashes 2 A B 1 C, while "A","BC" hashes 1 A 2
    // B C. A key over 255 bytes stores 255 as its length but is still hashed in full.
    const std::uint8_t length = static_cast<std::uint8_t>(std::min<std::size_t>(node->Text.size(), 255));
    hash.Add(&length, 1);
    hash.Add(node->Text);
  }
  return hash.Value();
}

void DetailsFile::Read(platform::FileSystem& fs) {
  bytes_.clear();
  problem_.clear();
  int handle = -1;
  const int opened = fs.Open(kDetailsFileName, platform::OpenMode::kReadOnly, handle);
  // A missing file is no problem: it leaves no entries and an empty Problem.
  if (opened == platform::kFileNotFound) return;
  std::int64_t size = 0;
  std::size_t got = 0;
  int e = opened;
  if (e == 0) e = fs.Size(handle, size);
  if (e == 0) {
    // Entries past the last record number can belong to no record.
    const std::int64_t useful =
        std::clamp<std::int64_t>(size, 0, std::int64_t{kMaxRecords} * kDetailsEntrySize);
    bytes_.resize(static_cast<std::size_t>(useful));
    e = fs.ReadAt(handle, 0, bytes_.data(), bytes_.size(), got);
    // ReadAt may return fewer bytes than asked. A count that is not a multiple of 64 leaves
    // trailing bytes, which Entries ignores.
    bytes_.resize(got);
  }
  // A failed open gives no handle, so only a file that was opened is closed.
  if (opened == 0) fs.Close(handle);
  if (e != 0) {
    bytes_.clear();
    problem_ = platform::IoError(e, kDetailsFileName, "reading").Report();
  }
}

DetailsBytes DetailsFile::At(std::int32_t entry) const {
  DetailsBytes bytes{};
  // An entry outside the file comes back as zeros, which UnpackDetails reads as blank.
  if (entry < 0 || entry >= Entries()) return bytes;
  const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(entry) * kDetailsEntrySize;
  std::copy(from, from + kDetailsEntrySize, bytes.begin());
  return bytes;
}

std::optional<TestDetails> DetailsFile::For(std::int32_t recNo, const ResponseRecord& record) const {
  if (recNo < 0 || recNo >= Entries()) return std::nullopt;
  return DetailsFor(At(recNo), record);
}

}  // namespace qeb::students

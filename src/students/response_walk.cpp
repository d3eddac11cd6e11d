#include "students/response_walk.h"

#include <vector>

#include "platform/io_error.h"
#include "students/student_file.h"

namespace qeb::students {

namespace {

// The response file read a block of records at a time: a student's records
// lie in the order they were saved, so a walk along the chain reads each
// block once instead of seeking to every record.
class BlockReader {
 public:
  explicit BlockReader(platform::RecordFile& file) : file_(file) {}

  ResponseRecord Read(std::int16_t recNo) {
    const std::int32_t block = recNo / kRecordsPerBlock;
    if (block != block_) Load(block);
    const std::size_t at = static_cast<std::size_t>(recNo % kRecordsPerBlock) * kResponseRecordSize;
    // A record the block did not hold whole (the file changed under the
    // walk) is read as the program reads any record.
    if (at + kResponseRecordSize > bytes_.size()) return ReadResponseRecord(file_, recNo);
    ResponseBytes record{};
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), kResponseRecordSize, record.begin());
    return UnpackResponse(record);
  }

 private:
  static constexpr std::int32_t kRecordsPerBlock = 128;

  void Load(std::int32_t block) {
    bytes_.assign(static_cast<std::size_t>(kRecordsPerBlock) * kResponseRecordSize, 0);
    std::size_t got = 0;
    const std::int64_t offset = static_cast<std::int64_t>(block) * kRecordsPerBlock * kResponseRecordSize;
    if (int e = file_.System()->ReadAt(file_.Handle(), offset, bytes_.data(), bytes_.size(), got))
      platform::RaiseIoError(e, file_.Name(), "reading");
    bytes_.resize(got);
    block_ = block;
  }

  platform::RecordFile& file_;
  std::int32_t block_ = -1;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

bool IsCorrectCode(std::uint8_t code) {
  // A right answer is stored as its letter's code minus 16: "1" for A up to
  // ":" for J.
  return code >= '1' && code <= ':';
}

AnswerCounts CountAnswers(const ResponseRecord& record) {
  AnswerCounts counts;
  for (std::uint8_t code : record.Answers) {
    if (code == kNotAnswered) continue;
    ++counts.answered;
    if (IsCorrectCode(code)) ++counts.correct;
  }
  return counts;
}

ChainEnd WalkResponseChain(platform::RecordFile& file, std::int16_t first,
                           const std::function<void(std::int16_t recNo, const ResponseRecord&)>& visit) {
  const std::int32_t size = file.Size();
  std::vector<bool> seen(static_cast<std::size_t>(size), false);
  BlockReader reader(file);
  for (std::int16_t recNo = first; recNo != kNoRecord;) {
    if (recNo < 0) return ChainEnd::kBadLink;
    if (recNo >= size) return ChainEnd::kPastTheFile;
    if (seen[static_cast<std::size_t>(recNo)]) return ChainEnd::kLoop;
    seen[static_cast<std::size_t>(recNo)] = true;
    const ResponseRecord record = reader.Read(recNo);
    visit(recNo, record);
    recNo = record.NextRecord;
  }
  return ChainEnd::kComplete;
}

}  // namespace qeb::students

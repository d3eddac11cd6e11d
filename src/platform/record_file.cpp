/*
 * Wraps a FileSystem handle as a Pascal-style file of fixed-size records. Assign binds the name
 * and record size, OpenWith opens the file through the seam, and the Try methods turn record
 * numbers and counts into byte offsets and return error numbers. Each plain-named method calls its
 * Try twin and passes any error to RaiseIoError with the file's name and a verb. position_ follows
 * every read, write and seek in bytes. A move hands the handle over and leaves the source at -1,
 * so the moved-from object's destructor closes nothing.
 */
#include "platform/record_file.h"

#include <utility>

#include "platform/io_error.h"

namespace qeb::platform {

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fs_(other.fs_),
      name_(std::move(other.name_)),
      recordSize_(other.recordSize_),
      handle_(std::exchange(other.handle_, -1)),
      position_(other.position_) {}

// This file's own open handle is closed before the other's is taken over, so it is not leaked; the
// self-check keeps a self-move from closing the handle it would keep.
RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0 && fs_ != nullptr) fs_->Close(handle_);
    fs_ = other.fs_;
    name_ = std::move(other.name_);
    recordSize_ = other.recordSize_;
    handle_ = std::exchange(other.handle_, -1);
    position_ = other.position_;
  }
  return *this;
}

RecordFile::~RecordFile() {
  if (handle_ >= 0 && fs_ != nullptr) fs_->Close(handle_);
}

void RecordFile::Assign(FileSystem& fs, std::string dosName, std::size_t recordSize) {
  if (handle_ >= 0) fs_->Close(handle_);
  handle_ = -1;
  fs_ = &fs;
  name_ = std::move(dosName);
  // A record size of 0 becomes 1, so TrySize never divides by zero and TrySeek's offsets stay
  // meaningful.
  recordSize_ = recordSize == 0 ? 1 : recordSize;
  position_ = 0;
}

// Every open mode goes through here: an unassigned file fails before the seam is touched, and each
// open starts again at byte 0.
int RecordFile::OpenWith(OpenMode mode) {
  if (fs_ == nullptr) return kFileNotAssigned;
  if (handle_ >= 0) {
    fs_->Close(handle_);  // reopening an open file closes it first, as Reset did
    handle_ = -1;
  }
  position_ = 0;
  return fs_->Open(name_, mode, handle_);
}

int RecordFile::TryOpen() {
  return OpenWith(OpenMode::kReadWrite);
}
int RecordFile::TryOpenReadOnly() {
  return OpenWith(OpenMode::kReadOnly);
}
int RecordFile::TryCreate() {
  return OpenWith(OpenMode::kCreate);
}

int RecordFile::TrySeek(std::int32_t record) {
  if (handle_ < 0) return kFileNotOpen;
  if (record < 0) return kReadPastEnd;
  std::int64_t size = 0;
  if (int e = fs_->Size(handle_, size)) return e;
  // Record 3 of 128-byte records is byte 384; a 384-byte file can seek there, because that is its
  // end, but not to record 4.
  std::int64_t offset = static_cast<std::int64_t>(record) * static_cast<std::int64_t>(recordSize_);
  // Seeking is allowed up to the end of the file, not beyond it.
  if (offset > size) return kReadPastEnd;
  if (int e = fs_->Seek(handle_, offset)) return e;
  position_ = offset;
  return 0;
}

int RecordFile::TryRead(void* record) {
  if (handle_ < 0) return kFileNotOpen;
  std::size_t got = 0;
  if (int e = fs_->Read(handle_, record, recordSize_, got)) return e;
  position_ += static_cast<std::int64_t>(got);
  // The bytes that did arrive still advance position_ before the short record is reported.
  if (got < recordSize_) return kReadPastEnd;
  return 0;
}

int RecordFile::TryReadPartial(void* record, std::size_t& got) {
  // Unlike TryRead, a short or empty read is no error here, and got is 0 even when the file is not
  // open.
  got = 0;
  if (handle_ < 0) return kFileNotOpen;
  if (int e = fs_->Read(handle_, record, recordSize_, got)) return e;
  position_ += static_cast<std::int64_t>(got);
  return 0;
}

int RecordFile::TryWrite(const void* record) {
  if (handle_ < 0) return kFileNotOpen;
  if (int e = fs_->Write(handle_, record, recordSize_)) return e;
  position_ += static_cast<std::int64_t>(recordSize_);
  return 0;
}

int RecordFile::TrySize(std::int32_t& records) {
  records = 0;
  if (handle_ < 0) return kFileNotOpen;
  std::int64_t size = 0;
  if (int e = fs_->Size(handle_, size)) return e;
  // Only whole records count: 300 bytes of 128-byte records is 2, and any count past INT32_MAX is
  // clamped to it.
  std::int64_t n = size / static_cast<std::int64_t>(recordSize_);
  records = n > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(n);
  return 0;
}

int RecordFile::TryClose() {
  if (handle_ < 0) return kFileNotOpen;
  // The handle is dropped before the close, so a failed close still leaves the object closed and
  // the destructor never closes that handle a second time.
  int h = std::exchange(handle_, -1);
  return fs_->Close(h);
}

void RecordFile::Open() {
  if (int e = TryOpen()) RaiseIoError(e, name_, "opening");
}
void RecordFile::Create() {
  if (int e = TryCreate()) RaiseIoError(e, name_, "creating");
}
int RecordFile::TryOpenOrCreate() {
  int e = TryOpen();
  // Only the not-found error leads to TryCreate; every other error from TryOpen is returned as it
  // is.
  if (e == kFileNotFound) e = TryCreate();
  return e;
}

void RecordFile::OpenOrCreate() {
  if (int e = TryOpenOrCreate()) RaiseIoError(e, name_, "opening");
}
void RecordFile::Seek(std::int32_t record) {
  if (int e = TrySeek(record)) RaiseIoError(e, name_, "seeking in");
}
void RecordFile::Read(void* record) {
  if (int e = TryRead(record)) RaiseIoError(e, name_, "reading");
}
void RecordFile::Write(const void* record) {
  if (int e = TryWrite(record)) RaiseIoError(e, name_, "writing");
}
std::int32_t RecordFile::Size() {
  std::int32_t n = 0;
  if (int e = TrySize(n)) RaiseIoError(e, name_, "sizing");
  return n;
}
void RecordFile::Close() {
  if (int e = TryClose()) RaiseIoError(e, name_, "closing");
}

}  // namespace qeb::platform

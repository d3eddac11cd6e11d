/*
 * Reads and writes text through a FileSystem handle: Assign binds the file system and name, an
 * open call chooses reading or writing through reading_, and later calls check that choice.
 * Reading goes through buffer_, which Fill tops up one chunk at a time, with bufPos_ marking the
 * next unread byte. Each Try call returns 0 or an error number, and its plain twin raises the I/O
 * error report.
 */
#include "platform/text_file.h"

#include <utility>

#include "platform/io_error.h"

namespace qeb::platform {

namespace {
// Bytes asked of the file system by each Fill.
constexpr std::size_t kChunk = 4096;
constexpr char kCtrlZ = 26;
}  // namespace

TextFile::~TextFile() {
  if (handle_ >= 0 && fs_ != nullptr) fs_->Close(handle_);
}

void TextFile::Assign(FileSystem& fs, std::string dosName) {
  // A file still open is closed without reporting, so reassigning never fails.
  if (handle_ >= 0) fs_->Close(handle_);
  handle_ = -1;
  fs_ = &fs;
  name_ = std::move(dosName);
}

int TextFile::TryOpenRead() {
  if (fs_ == nullptr) return kFileNotAssigned;
  // A reopen closes the previous file first and ignores how that close went.
  if (handle_ >= 0) TryClose();
  buffer_.clear();
  bufPos_ = 0;
  atEnd_ = false;
  reading_ = true;
  return fs_->Open(name_, OpenMode::kReadOnly, handle_);
}

int TextFile::TryCreate() {
  if (fs_ == nullptr) return kFileNotAssigned;
  if (handle_ >= 0) TryClose();
  reading_ = false;
  return fs_->Open(name_, OpenMode::kCreate, handle_);
}

int TextFile::TryAppend() {
  if (fs_ == nullptr) return kFileNotAssigned;
  if (handle_ >= 0) TryClose();
  reading_ = false;
  return fs_->Open(name_, OpenMode::kAppend, handle_);
}

int TextFile::TryOpenCommand(const std::string& command, std::string_view title) {
  if (fs_ == nullptr) return kFileNotAssigned;
  if (handle_ >= 0) TryClose();
  reading_ = false;
  return fs_->OpenCommand(command, name_, handle_, title);
}

int TextFile::Fill() {
  if (atEnd_) return 0;
  // Bytes already consumed are dropped first, so the buffer holds only unread bytes plus the new
  // chunk: with bufPos_ at 4096 of 4096, the buffer shrinks to 0, grows to 4096 for the read, and
  // a read of 100 leaves 100.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(bufPos_));
  bufPos_ = 0;
  std::size_t old = buffer_.size();
  buffer_.resize(old + kChunk);
  std::size_t got = 0;
  int e = fs_->Read(handle_, buffer_.data() + old, kChunk, got);
  buffer_.resize(old + got);
  // Bytes that arrived before an error are kept, and only an error-free read of nothing marks the
  // end.
  if (e) return e;
  if (got == 0) atEnd_ = true;
  return 0;
}

bool TextFile::Eof() {
  if (handle_ < 0 || !reading_) return true;
  if (bufPos_ >= buffer_.size()) {
    // A failed read is an I/O error, not the end of the file.
    if (const int e = Fill()) RaiseIoError(e, name_, "reading");
  }
  // A Ctrl-Z counts as the end but stays in the buffer, so every later Eof also sees it.
  return bufPos_ >= buffer_.size() || buffer_[bufPos_] == kCtrlZ;
}

int TextFile::TryReadLine(std::string& line, std::size_t maxLength) {
  line.clear();
  if (handle_ < 0) return kFileNotOpen;
  if (!reading_) return kFileNotOpenForInput;
  for (;;) {
    if (bufPos_ >= buffer_.size()) {
      if (int e = Fill()) return e;
      if (bufPos_ >= buffer_.size()) return 0;  // end of file
    }
    char c = buffer_[bufPos_];
    if (c == kCtrlZ) return 0;  // the end-of-file mark is never consumed
    ++bufPos_;
    if (c == '\n') return 0;
    if (c == '\r') {
      // CR LF is one line end; a lone CR ends the line too.
      if (bufPos_ >= buffer_.size()) {
        // A CR that ends the chunk needs the next chunk to tell whether an LF follows it.
        if (int e = Fill()) return e;
      }
      if (bufPos_ < buffer_.size() && buffer_[bufPos_] == '\n') ++bufPos_;
      return 0;
    }
    // Characters past maxLength are still consumed, so the next read starts on the next line.
    if (line.size() < maxLength) line += c;
  }
}

int TextFile::TryWrite(std::string_view text) {
  if (handle_ < 0) return kFileNotOpen;
  if (reading_) return kFileNotOpenForOutput;
  if (text.empty()) return 0;
  return fs_->Write(handle_, text.data(), text.size());
}

int TextFile::TryWriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  return TryWrite(line);
}

int TextFile::TryClose() {
  if (handle_ < 0) return kFileNotOpen;
  // handle_ is cleared before the close, so even a failed close leaves the file closed.
  int h = std::exchange(handle_, -1);
  buffer_.clear();
  bufPos_ = 0;
  return fs_->Close(h);
}

void TextFile::OpenRead() {
  if (int e = TryOpenRead()) RaiseIoError(e, name_, "opening");
}
void TextFile::Create() {
  if (int e = TryCreate()) RaiseIoError(e, name_, "creating");
}
std::string TextFile::ReadLine(std::size_t maxLength) {
  std::string line;
  if (int e = TryReadLine(line, maxLength)) RaiseIoError(e, name_, "reading");
  return line;
}
void TextFile::Write(std::string_view text) {
  if (int e = TryWrite(text)) RaiseIoError(e, name_, "writing");
}
void TextFile::WriteLine(std::string_view text) {
  if (int e = TryWriteLine(text)) RaiseIoError(e, name_, "writing");
}
void TextFile::Close() {
  if (int e = TryClose()) RaiseIoError(e, name_, "closing");
}

}  // namespace qeb::platform

// Files of fixed-size records (Pascal "file of T" / untyped files with a
// record size). Each operation comes twice: TryX reports the I/O error
// number (0 for success), X raises the I/O error report on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace qeb::platform {

class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  ~RecordFile();  // closes a file left open, without reporting

  // Binds the file to a DOS name and a record size (Pascal Assign).
  void Assign(FileSystem& fs, std::string dosName, std::size_t recordSize);

  int TryOpen();  // an existing file, read-write (Reset)
  int TryOpenReadOnly();
  int TryCreate();  // create or empty (Rewrite)
  // Opens the file, creating it only when it does not exist: a file that is
  // there but cannot be opened is reported, never emptied.
  int TryOpenOrCreate();
  int TrySeek(std::int32_t record);
  int TryRead(void* record);  // one whole record; a short one is error 100
  // Raw block read: up to one record; got tells how many bytes came (0 at end).
  int TryReadPartial(void* record, std::size_t& got);
  int TryWrite(const void* record);
  int TrySize(std::int32_t& records);  // whole records in the file
  int TryClose();

  void Open();
  void Create();
  void OpenOrCreate();
  void Seek(std::int32_t record);
  void Read(void* record);
  void Write(const void* record);
  std::int32_t Size();
  void Close();

  bool IsOpen() const { return handle_ >= 0; }
  int Handle() const { return handle_; }  // the seam's handle, -1 when closed
  const std::string& Name() const { return name_; }
  std::size_t RecordSize() const { return recordSize_; }
  FileSystem* System() const { return fs_; }

 private:
  int OpenWith(OpenMode mode);
  FileSystem* fs_ = nullptr;
  std::string name_;
  std::size_t recordSize_ = 128;
  int handle_ = -1;
  std::int64_t position_ = 0;  // byte offset of the next read or write
};

}  // namespace qeb::platform

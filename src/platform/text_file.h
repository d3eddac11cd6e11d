// Text files read and written line by line (Pascal Text). Lines end with
// CR LF, a lone LF or a lone CR; a Ctrl-Z (26) marks the end of the file as
// it did on DOS. A line longer than the reader's capacity is cut and the
// rest of it skipped. Written lines end with CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace qeb::platform {

class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();  // closes a file left open, without reporting

  void Assign(FileSystem& fs, std::string dosName);

  int TryOpenRead();  // Reset
  int TryCreate();    // Rewrite: create or empty, for writing
  int TryAppend();    // an existing file or device, for writing at its end
  // For writing to a command's standard input (FileSystem::OpenCommand),
  // known by the name the file was assigned, with the job's title (UTF-8).
  int TryOpenCommand(const std::string& command, std::string_view title = {});
  // Reads one line into line, cut to maxLength characters (ReadLn of a
  // string of that capacity). At the end of the file the line is empty.
  int TryReadLine(std::string& line, std::size_t maxLength);
  // True when nothing but (optionally) a Ctrl-Z is left (Pascal Eof). A
  // read that fails while looking raises the I/O error report.
  bool Eof();
  int TryWrite(std::string_view text);
  int TryWriteLine(std::string_view text);
  int TryClose();

  void OpenRead();
  void Create();
  std::string ReadLine(std::size_t maxLength);
  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});
  void Close();

  bool IsOpen() const { return handle_ >= 0; }
  const std::string& Name() const { return name_; }

 private:
  int Fill();  // reads the next chunk; 0 or an error number
  FileSystem* fs_ = nullptr;
  std::string name_;
  int handle_ = -1;
  bool reading_ = false;
  std::vector<char> buffer_;
  std::size_t bufPos_ = 0;
  bool atEnd_ = false;  // the host file has no more bytes
};

}  // namespace qeb::platform

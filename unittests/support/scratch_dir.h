// A fresh temporary directory for one test, removed with everything in it
// when the test ends.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace qeb::support {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Absolute path of the directory (no trailing slash).
  const std::string& path() const { return path_; }
  // Absolute path of a file or subdirectory inside it.
  std::string PathOf(std::string_view name) const;

  // Creates or replaces the file (subdirectories are created as needed).
  void WriteFile(std::string_view name, std::string_view bytes) const;
  // The file's whole content; throws std::runtime_error when it cannot be read.
  std::string ReadFile(std::string_view name) const;
  bool Exists(std::string_view name) const;
  // Every plain file directly inside the subdirectory, by name, with its bytes.
  std::map<std::string, std::string> FilesIn(std::string_view sub) const;
  void MakeDir(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace qeb::support

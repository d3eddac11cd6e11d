/*
 * Gives each test its own directory under the system temp folder. mkdtemp picks a unique name from
 * a pattern, and the destructor removes the whole tree. Every file helper takes names relative to
 * that directory through PathOf, so a name with slashes reaches into subfolders. Writes create
 * missing parent folders, and failed writes or reads throw std::runtime_error.
 */
#include "support/scratch_dir.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace qeb::support {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qeb-test-XXXXXX").string();
  // mkdtemp rewrites the six X's in place, so it needs a writable, NUL-terminated buffer rather
  // than the string's const data.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("cannot create a scratch directory");
  path_ = buffer.data();
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;  // a failed clean-up must not end the test run
  // The error_code overload reports a failure instead of throwing from a destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::PathOf(std::string_view name) const {
  // Under filesystem operator/, an absolute name replaces the base, so PathOf("/etc/x") yields
  // "/etc/x" rather than a path inside the scratch directory.
  return (std::filesystem::path(path_) / std::filesystem::path(name)).string();
}

void ScratchDir::WriteFile(std::string_view name, std::string_view bytes) const {
  const std::filesystem::path target = PathOf(name);
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, which covers a failed open as well.
  if (!out) throw std::runtime_error("cannot write " + target.string());
}

std::string ScratchDir::ReadFile(std::string_view name) const {
  const std::string target = PathOf(name);
  std::ifstream in(target, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + target);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool ScratchDir::Exists(std::string_view name) const {
  return std::filesystem::exists(PathOf(name));
}

std::map<std::string, std::string> ScratchDir::FilesIn(std::string_view sub) const {
  std::map<std::string, std::string> files;
  // Lists only the direct entries of sub, not deeper ones; directory_iterator throws
  // std::filesystem::filesystem_error when sub does not exist.
  for (const auto& entry : std::filesystem::directory_iterator(PathOf(sub)))
    if (entry.is_regular_file())
      files[entry.path().filename().string()] =
          ReadFile((std::filesystem::path(sub) / entry.path().filename()).string());
  return files;
}

void ScratchDir::MakeDir(std::string_view name) const {
  std::filesystem::create_directories(PathOf(name));
}

}  // namespace qeb::support

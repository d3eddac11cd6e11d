#include "platform/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace qeb::platform {

namespace {

// What the shell would run: an executable file, not a directory of that name.
bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string LexicallyNormal(std::string_view absolutePath) {
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : absolutePath) {
    if (c == '/')
      flush();
    else
      part += c;
  }
  flush();
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

std::string ProgramPath(std::string_view argv0, std::string_view currentDirectory,
                        std::string_view searchPath) {
  std::string name(argv0);
  if (name.find('/') == std::string::npos) {
    std::size_t start = 0;
    while (start <= searchPath.size()) {
      std::size_t end = searchPath.find(':', start);
      if (end == std::string_view::npos) end = searchPath.size();
      // An empty entry is the current directory. The candidate is built by
      // appending: GCC 12 at -O3 takes a literal assigned to a string, or
      // put before one, for an overlapping copy (-Wrestrict).
      const std::string_view dir = end > start ? searchPath.substr(start, end - start) : ".";
      std::string candidate(dir);
      candidate += '/';
      candidate += name;
      if (IsExecutableFile(candidate)) {
        name = candidate;
        break;
      }
      start = end + 1;
    }
  }
  if (name.empty() || name[0] != '/') name = std::string(currentDirectory) + "/" + name;
  return LexicallyNormal(name);
}

}  // namespace qeb::platform

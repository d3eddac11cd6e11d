#include "frame/program_directory.h"

namespace qeb::frame {

std::string ProgramDirectory(std::string_view programPath) {
  // Host paths are longer than the old 50-character text could hold; the
  // whole path is searched so that a deep data directory still works.
  std::string path(programPath);
  for (char& c : path)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (path.size() <= 3) return {};
  std::size_t last = path.rfind("QEB");
  if (last == std::string::npos) return {};
  std::string dir = path.substr(0, last);
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  return dir;
}

}  // namespace qeb::frame
